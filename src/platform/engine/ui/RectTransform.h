#pragma once

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"

namespace mirewind::engine {

// The layout of an interface element inside its parent's rectangle. Anchors are fractions of
// the parent's rectangle; the size delta is what the element adds to the span between its
// anchors, so equal anchors make it a fixed size and spread anchors make it stretch. The
// layout is written through setters, which tick the interface's change clock.
class RectTransform : public Component {
    MW_REFLECTED(RectTransform, Component)
  public:
    const glm::vec2& AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(const glm::vec2& value) { Write(anchorMin_, value); }
    const glm::vec2& AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(const glm::vec2& value) { Write(anchorMax_, value); }
    const glm::vec2& AnchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(const glm::vec2& value) { Write(anchoredPosition_, value); }
    const glm::vec2& SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const glm::vec2& value) { Write(sizeDelta_, value); }
    const glm::vec2& Pivot() const { return pivot_; }
    void SetPivot(const glm::vec2& value) { Write(pivot_, value); }

    // Width and height of the element: the parent element's rectangle, or the screen for an
    // element without one, spanned by the anchors plus the size delta. A screen-space canvas
    // is always the size of the screen.
    glm::vec2 Rect() const;

    // The screen the interface is laid out on; the device keeps it current.
    static void SetScreenSize(float width, float height);
    static glm::vec2 ScreenSize();

  private:
    static void Write(glm::vec2& field, const glm::vec2& value);

    glm::vec2 anchorMin_{0.5f, 0.5f};
    glm::vec2 anchorMax_{0.5f, 0.5f};
    glm::vec2 anchoredPosition_{0.0f, 0.0f};
    glm::vec2 sizeDelta_{100.0f, 100.0f};
    glm::vec2 pivot_{0.5f, 0.5f};
};

}  // namespace mirewind::engine
