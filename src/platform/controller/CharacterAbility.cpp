/*
 * Pairs the start and stop hooks of an ability through one active flag, which the locomotion,
 * outside code and disabling all switch through the same two methods.
 */
#include "platform/controller/CharacterAbility.h"

#include "platform/controller/CharacterLocomotion.h"
#include "platform/engine/Registry.h"

namespace mirewind::controller {

MW_REGISTER(CharacterAbility) {
    type.Operation("StartAbility", &CharacterAbility::StartAbility)
        .Operation("StopAbility", &CharacterAbility::StopAbility);
}

void CharacterAbility::StartAbility() {
    if (active_)
        return;
    // Set before the hook runs, so a hook that reads IsActive or calls StopAbility sees the
    // ability as started.
    active_ = true;
    OnAbilityStarted();
}

void CharacterAbility::StopAbility() {
    if (!active_)
        return;
    active_ = false;
    OnAbilityStopped();
}

bool CharacterAbility::IsAbilityLayer(int layer) const {
    if (const CharacterLocomotion* locomotion = Locomotion())
        return locomotion->IsAbilityLayer(layer);
    // Without a locomotion there is no item mask to consult.
    return layer == kBaseLayer || layer == kUpperBodyLayer;
}

CharacterLocomotion* CharacterAbility::Locomotion() const {
    return GetComponent<CharacterLocomotion>();
}

void CharacterAbility::OnDisabled() {
    StopAbility();
}

}  // namespace mirewind::controller
