#include "platform/controller/RunAbility.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind::controller {

MW_REGISTER(RunAbility) {
    // What a view shows of it and may read.
    type.State("stamina", &RunAbility::stamina);
    type.Field("maxStamina", &RunAbility::maxStamina)
        .AtLeast(0.0)
        .Field("stamina", &RunAbility::stamina)
        .Field("staminaIncreaseRate", &RunAbility::staminaIncreaseRate)
        .AtLeast(0.0)
        .Field("staminaDecreaseRate", &RunAbility::staminaDecreaseRate)
        .AtLeast(0.0)
        .Field("speedMultiplier", &RunAbility::speedMultiplier)
        .Operation("StartRun", &RunAbility::StartRun)
        .Operation("StopRun", &RunAbility::StopRun);
}

bool RunAbility::StartRun() {
    if (stamina <= 0.0f)
        return false;
    StartAbility();
    return true;
}

void RunAbility::StopRun() {
    StopAbility();
}

void RunAbility::SetStamina(float value) {
    // std::clamp needs its lower bound not above the upper one, so a negative maximum counts as 0.
    const float top = std::max(maxStamina, 0.0f);
    const float next = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, top);
    if (next == stamina)
        return;
    // Stored before the call, so a listener that reads stamina gets the new value.
    stamina = next;
    if (listener_) {
        // The listener may replace itself; the call finishes with the one it began with.
        const StaminaListener listener = listener_;
        listener(NormalizedStamina());
    }
}

float RunAbility::NormalizedStamina() const {
    return maxStamina > 0.0f ? stamina / maxStamina : 0.0f;
}

void RunAbility::OnFrame() {
    // Stamina changes by the frame, not by the second: frozen play keeps it where it is.
    if (runtime().GetTime().IsFrozen())
        return;
    if (IsActive() && moving_) {
        SetStamina(stamina - staminaDecreaseRate);
        if (stamina <= 0.0f)
            StopRun();
    } else {
        SetStamina(stamina + staminaIncreaseRate);
    }
}

}  // namespace mirewind::controller
