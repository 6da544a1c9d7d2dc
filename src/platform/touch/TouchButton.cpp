/*
 * Gathers presses and releases as they come and turns them into the button's state for a frame.
 * Press and Release only note what happened; Sample, called by TouchControls while the button is
 * active and enabled, publishes it and clears the notes. The button joins TouchControls when
 * created and leaves it when destroyed.
 */
#include "platform/touch/TouchButton.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/touch/TouchControls.h"

namespace mirewind::touch {

MW_REGISTER(TouchButton) {
    // What a view shows of it and may read.
    type.Shows("touch", "circle")
        .State("visible", &TouchButton::IsVisible)
        .State("held", &TouchButton::IsHeld);
    type.Field("buttonName", &TouchButton::buttonName)
        .Field("visible", &TouchButton::visible)
        .Operation("Press", &TouchButton::Press)
        .Operation("Release", &TouchButton::Release)
        .Operation("SetVisible", &TouchButton::SetVisible);
}

const std::string& TouchButton::Name() const {
    return buttonName.empty() ? gameObject().Name() : buttonName;
}

void TouchButton::Press() {
    if (!visible || touched_)
        return;
    touched_ = true;
    pressedSinceSample_ = true;
}

void TouchButton::Release() {
    if (!touched_)
        return;
    touched_ = false;
    releasedSinceSample_ = true;
}

void TouchButton::SetVisible(bool shown) {
    visible = shown;
    // Goes through Release so that the next sample still reports "went up"; OnDisabled drops the
    // touch without one.
    if (!shown)
        Release();
}

void TouchButton::Sample() {
    wentDown_ = pressedSinceSample_;
    wentUp_ = releasedSinceSample_;
    // A tap that begins and ends between two samples has touched_ false again, yet counts as held
    // for this one frame, with "went down" and "went up" both true.
    held_ = touched_ || wentDown_;
    pressedSinceSample_ = false;
    releasedSinceSample_ = false;
}

void TouchButton::OnCreated() {
    runtime().Service<TouchControls>().Add(*this);
}

void TouchButton::OnDisabled() {
    // A finger on a control that goes away is lifted with it.
    touched_ = false;
    pressedSinceSample_ = false;
    releasedSinceSample_ = false;
    // A disabled button is not sampled, so these would otherwise keep their last values.
    held_ = wentDown_ = wentUp_ = false;
}

void TouchButton::OnDestroyed() {
    if (auto* controls = runtime().FindService<TouchControls>())
        controls->Remove(*this);
}

}  // namespace mirewind::touch
