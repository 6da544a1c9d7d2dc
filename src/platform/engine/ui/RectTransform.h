#pragma once

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"

namespace mirewind::engine {

// The layout of an interface element inside its parent's rectangle. Anchors are fractions of
// the parent's rectangle; the size delta is what the element adds to the span between its
// anchors, so equal anchors make it a fixed size and spread anchors make it stretch.
class RectTransform : public Component {
    MW_REFLECTED(RectTransform, Component)
  public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 pivot{0.5f, 0.5f};

    // Width and height of the element: the parent element's rectangle, or the screen for an
    // element without one, spanned by the anchors plus the size delta. A screen-space canvas
    // is always the size of the screen.
    glm::vec2 Rect() const;

    // The screen the interface is laid out on; the device keeps it current.
    static void SetScreenSize(float width, float height);
    static glm::vec2 ScreenSize();
};

}  // namespace mirewind::engine
