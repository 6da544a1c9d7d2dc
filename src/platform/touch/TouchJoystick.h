#pragma once

#include <glm/vec2.hpp>

#include <string>
#include <string_view>

#include "platform/engine/Component.h"

namespace mirewind::touch {

// An on-screen stick of the touch controls. Its two axes answer by the names set in scene data;
// each reads -1..1 and rests at 0. A finger drag, or the keyboard standing in for one, moves it;
// what happened since the last frame is sampled at the start of the next one, as with buttons.
class TouchJoystick : public engine::Component {
    MW_REFLECTED(TouchJoystick, engine::Component)
  public:
    // Empty: the stick has no axis of that direction.
    std::string horizontalAxis;
    std::string verticalAxis;
    bool visible = true;

    // The stick's throw, clamped to -1..1 on each axis. A hidden stick cannot be moved.
    void Drag(glm::vec2 offset);
    void DragHorizontal(float x);
    void DragVertical(float y);
    // The finger lifts: the stick springs back to the centre.
    void Release();
    // Hiding a stick lets it go.
    void SetVisible(bool shown);
    bool IsVisible() const { return visible; }

    bool Carries(std::string_view axis) const;
    // This frame's value of the named axis; 0 for an axis the stick does not carry.
    float Axis(std::string_view axis) const;
    // The same for an axis found to be the horizontal one, the vertical one, or both.
    float AxisOf(bool horizontal, bool vertical) const;
    glm::vec2 Value() const { return value_; }
    float ValueX() const { return value_.x; }
    float ValueY() const { return value_.y; }

  protected:
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;

  private:
    friend class TouchControls;
    friend class TouchInputHub;
    // What the keyboard holds; it adds to the finger's throw.
    void SetKeyInput(glm::vec2 keys);
    void Sample();
    void LetGo();

    glm::vec2 drag_{0.0f};
    glm::vec2 keys_{0.0f};
    glm::vec2 value_{0.0f};
};

}  // namespace mirewind::touch
