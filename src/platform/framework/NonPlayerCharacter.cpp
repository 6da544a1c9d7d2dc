/*
 * Moves a character in a straight line towards the object in `followTarget` and stops it
 * `followDistance` short. FollowObject and StopFollowing only change what is followed; the
 * movement happens in OnFrame, at the rate FollowSpeed gives, and ends by itself when the target
 * no longer resolves.
 */
#include "platform/framework/NonPlayerCharacter.h"

#include <glm/geometric.hpp>

#include <algorithm>

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace mirewind::framework {

MW_REGISTER(NonPlayerCharacter) {
    type.Field("walkSpeed", &NonPlayerCharacter::walkSpeed)
        .Field("runSpeed", &NonPlayerCharacter::runSpeed)
        .Field("walkSpeedScale", &NonPlayerCharacter::walkSpeedScale)
        .Field("runSpeedScale", &NonPlayerCharacter::runSpeedScale)
        .Field("followDistance", &NonPlayerCharacter::followDistance)
        .Field("followTarget", &NonPlayerCharacter::followTarget)
        .Field("followRunning", &NonPlayerCharacter::followRunning)
        .Operation("FollowObject", &NonPlayerCharacter::FollowObject)
        .Operation("StopFollowing", &NonPlayerCharacter::StopFollowing);
}

void NonPlayerCharacter::FollowObject(engine::GameObject* object) {
    followTarget = object;
}

void NonPlayerCharacter::StopFollowing() {
    followTarget.Reset();
    // FollowObject leaves this flag alone, so without the reset the next follow would run as well.
    followRunning = false;
}

float NonPlayerCharacter::FollowSpeed() const {
    const float speed = followRunning ? runSpeed * runSpeedScale : walkSpeed * walkSpeedScale;
    // A negative speed or scale counts as 0: the character stands still instead of backing away.
    return std::max(speed, 0.0f);
}

void NonPlayerCharacter::OnFrame() {
    engine::GameObject* goal = followTarget.Get();
    if (!goal)
        return;
    const glm::vec3 from = transform().Position();
    const glm::vec3 offset = goal->transform().Position() - from;
    const float distance = glm::length(offset);
    if (distance <= followDistance)
        return;
    // Capped at the gap still to close: 2 m away with a `followDistance` of 1, a frame worth 1.5 m
    // moves it 1 m.
    const float step =
        std::min(FollowSpeed() * runtime().GetTime().DeltaTime(), distance - followDistance);
    transform().SetPosition(from + offset / distance * step);
}

}  // namespace mirewind::framework
