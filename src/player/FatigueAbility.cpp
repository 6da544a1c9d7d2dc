/*
 * Decides when the tired state starts and ends by comparing the run ability's stamina, read
 * through a reference looked up on first enable, with two thresholds.
 */
#include "player/FatigueAbility.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(FatigueAbility) {
    type.Field("speedChange", &FatigueAbility::speedChange);
}

void FatigueAbility::OnFirstEnabled() {
    // Replaces whatever the registered field held with the run ability found on this object.
    speedChange = engine::Ref<controller::RunAbility>(GetComponent<controller::RunAbility>());
    if (!speedChange)
        Log::Warning("FatigueAbility: \"{}\" has no run ability; the character never tires",
                     gameObject().Name());
}

bool FatigueAbility::CanStartAbility() const {
    const controller::RunAbility* run = speedChange.Get();
    return run && run->stamina <= kStartStamina;
}

// Without a run ability there is nothing to wait for.
bool FatigueAbility::CanStopAbility() const {
    const controller::RunAbility* run = speedChange.Get();
    // The two thresholds lie apart so that the state does not flicker: it may start at 0, goes on
    // at 12, and may end from 30 upwards.
    return !run || run->stamina >= kStopStamina;
}

std::string FatigueAbility::GetDestinationState(int layer) const {
    return IsAbilityLayer(layer) ? kState : std::string();
}

}  // namespace mirewind
