/*
 * Turns one frame of input into ability switches and at most one step of the object's transform.
 * The run button and the ability switches come before the move, so a run started or a hold begun
 * this frame already shapes this frame's step. moving_ carries the outcome of the move to the run
 * ability, and runHeld_ carries the button from one frame to the next.
 */
#include "platform/controller/CharacterLocomotion.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "platform/controller/CharacterAbility.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/InputFunctions.h"

namespace mirewind::controller {

MW_REGISTER(CharacterLocomotion) {
    type.Field("motorAcceleration", &CharacterLocomotion::motorAcceleration)
        .Field("itemAbilityLayers", &CharacterLocomotion::itemAbilityLayers);
}

bool CharacterLocomotion::IsAbilityLayer(int layer) const {
    if (layer == CharacterAbility::kBaseLayer || layer == CharacterAbility::kUpperBodyLayer)
        return true;
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such layers
    // are turned away before the mask is tested. A mask of 4 allows layer 2.
    if (layer < 0 || layer > 31)
        return false;
    return (static_cast<unsigned>(itemAbilityLayers) >> layer & 1u) != 0;
}

std::string CharacterLocomotion::DestinationState(int layer) const {
    for (const CharacterAbility* ability : Abilities()) {
        if (!ability->IsActive())
            continue;
        std::string state = ability->GetDestinationState(layer);
        if (!state.empty())
            return state;
    }
    return {};
}

std::vector<CharacterAbility*> CharacterLocomotion::Abilities() const {
    return gameObject().GetComponents<CharacterAbility>();
}

void CharacterLocomotion::OnFrame() {
    // A step is a distance per frame, not per second: frozen play must not take it.
    if (runtime().GetTime().IsFrozen())
        return;
    RunAbility* run = GetComponent<RunAbility>();
    if (run && !run->Enabled())
        run = nullptr;
    FollowRunButton(run);
    UpdateAbilities();
    // Without this reset, last frame's value would go on draining stamina while the character is
    // held still.
    if (MovementHeld())
        moving_ = false;
    else
        Move(run);
    if (run)
        run->SetMoving(moving_);
}

void CharacterLocomotion::FollowRunButton(RunAbility* run) {
    const framework::InputFunctions& input = runtime().Service<framework::InputFunctions>();
    const bool held = input.GetButton(kRunButton);
    if (run) {
        if (input.GetButtonDown(kRunButton))
            run->StartRun();
        else if (runHeld_ && !held)
            run->StopRun();
    }
    // Recorded even without a usable run, so a release made while the run is disabled is not
    // mistaken for a new one later.
    runHeld_ = held;
}

void CharacterLocomotion::UpdateAbilities() {
    gameObject().ForEachComponent<CharacterAbility>([](CharacterAbility& ability) {
        if (!ability.Enabled())
            return;
        if (!ability.IsActive()) {
            if (ability.CanStartAbility())
                ability.StartAbility();
        } else if (ability.CanStopAbility()) {
            ability.StopAbility();
        }
    });
}

bool CharacterLocomotion::MovementHeld() const {
    bool held = false;
    gameObject().ForEachComponent<CharacterAbility>([&held](const CharacterAbility& ability) {
        held = ability.Enabled() && ability.IsActive() && !ability.UpdateMovement();
        // Ends the walk at the first ability that holds; going on would let the next one overwrite
        // held.
        return !held;
    });
    return held;
}

void CharacterLocomotion::Move(const RunAbility* run) {
    const framework::InputFunctions& input = runtime().Service<framework::InputFunctions>();
    glm::vec2 axes(input.GetAxis(kHorizontalAxis), input.GetAxis(kVerticalAxis));
    const float deflection = glm::length(axes);
    // Axes (1, 1) have length 1.41 and become (0.71, 0.71), so a diagonal is no faster than a
    // straight walk. Smaller deflections keep their size, and zero is never divided by.
    if (deflection > 1.0f)
        axes /= deflection;
    glm::vec3 step(axes.x * motorAcceleration.x, 0.0f, axes.y * motorAcceleration.z);
    if (run && run->IsActive())
        step *= run->speedMultiplier;
    moving_ = step != glm::vec3(0.0f);
    if (moving_)
        transform().SetPosition(transform().Position() + step);
}

}  // namespace mirewind::controller
