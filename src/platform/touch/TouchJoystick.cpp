/*
 * Keeps the finger's offset and the keyboard's input apart and adds them into the value that game
 * code reads. Drag, Release and SetKeyInput only store input, which takes effect at the next
 * Sample. Hiding or disabling the stick instead clears both inputs and the value at once. The
 * stick joins TouchControls when created and leaves it when destroyed.
 */
#include "platform/touch/TouchJoystick.h"

#include <glm/common.hpp>

#include <cmath>

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/touch/TouchControls.h"

namespace mirewind::touch {

MW_REGISTER(TouchJoystick) {
    // What a view shows of it and may read.
    type.Shows("stick", "circle")
        .State("visible", &TouchJoystick::IsVisible)
        .State("x", &TouchJoystick::ValueX)
        .State("y", &TouchJoystick::ValueY);
    type.Field("horizontalAxis", &TouchJoystick::horizontalAxis)
        .Field("verticalAxis", &TouchJoystick::verticalAxis)
        .Field("visible", &TouchJoystick::visible)
        .Operation("DragHorizontal", &TouchJoystick::DragHorizontal)
        .Operation("DragVertical", &TouchJoystick::DragVertical)
        .Operation("Release", &TouchJoystick::Release)
        .Operation("SetVisible", &TouchJoystick::SetVisible);
}

namespace {

// A broken reading from the screen leaves the stick where it rests.
float Throw(float v) {
    // The finite test comes first because clamping does not reliably remove a NaN, which would
    // spread into every later sum. 1.7 becomes 1, but infinity becomes 0.
    return std::isfinite(v) ? glm::clamp(v, -1.0f, 1.0f) : 0.0f;
}

}  // namespace

void TouchJoystick::Drag(glm::vec2 offset) {
    if (!visible)
        return;
    drag_ = {Throw(offset.x), Throw(offset.y)};
}

void TouchJoystick::DragHorizontal(float x) {
    // Passes the other component on unchanged, so a horizontal and a vertical drag together can
    // hold a diagonal.
    Drag({x, drag_.y});
}

void TouchJoystick::DragVertical(float y) {
    Drag({drag_.x, y});
}

void TouchJoystick::Release() {
    // Key input is left alone, so a stick also pushed by a key stays deflected.
    drag_ = glm::vec2(0.0f);
}

void TouchJoystick::SetVisible(bool shown) {
    visible = shown;
    if (!shown)
        LetGo();
}

bool TouchJoystick::Carries(std::string_view axis) const {
    return !axis.empty() && (TouchControls::SameName(axis, horizontalAxis) ||
                             TouchControls::SameName(axis, verticalAxis));
}

float TouchJoystick::Axis(std::string_view axis) const {
    if (axis.empty())
        return 0.0f;
    return AxisOf(TouchControls::SameName(axis, horizontalAxis),
                  TouchControls::SameName(axis, verticalAxis));
}

float TouchJoystick::AxisOf(bool horizontal, bool vertical) const {
    float sum = 0.0f;
    // A stick may carry one name on both axes; then x at 0.6 and y at 0.7 add up to 1.3, which is
    // clamped to 1.
    if (horizontal)
        sum += value_.x;
    if (vertical)
        sum += value_.y;
    return glm::clamp(sum, -1.0f, 1.0f);
}

void TouchJoystick::SetKeyInput(glm::vec2 keys) {
    // Keys given to a hidden stick are stored as 0, so they do not move it when it is shown again.
    keys_ = visible ? glm::clamp(keys, glm::vec2(-1.0f), glm::vec2(1.0f)) : glm::vec2(0.0f);
}

void TouchJoystick::Sample() {
    // Clamped after adding: finger 0.8 and key 1 give 1, while finger -1 and key 1 cancel out to
    // 0.
    value_ =
        visible ? glm::clamp(drag_ + keys_, glm::vec2(-1.0f), glm::vec2(1.0f)) : glm::vec2(0.0f);
}

void TouchJoystick::LetGo() {
    // The value is cleared as well, since a disabled stick is not sampled and would keep its last
    // reading.
    drag_ = keys_ = value_ = glm::vec2(0.0f);
}

void TouchJoystick::OnCreated() {
    runtime().Service<TouchControls>().Add(*this);
}

void TouchJoystick::OnDisabled() {
    // A finger on a stick that goes away is lifted with it.
    LetGo();
}

void TouchJoystick::OnDestroyed() {
    if (auto* controls = runtime().FindService<TouchControls>())
        controls->Remove(*this);
}

}  // namespace mirewind::touch
