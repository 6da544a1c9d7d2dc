/*
 * Tells a player's controller when it gets on and off a ladder, one climber at a time. Entering
 * the trigger sets `climber_`; a fixed step that finds the controller's position outside the box,
 * or disabling the zone, ends the climb through Leave.
 */
#include "platform/horror/LadderZone.h"

#include <cmath>

#include "platform/engine/Registry.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/Collider.h"

namespace mirewind::horror {

MW_REGISTER(LadderZone) {}

void LadderZone::OnTriggerEntered(engine::Collider& other) {
    auto* controller = other.gameObject().GetComponentInParent<FirstPersonController>();
    if (!controller || climber_)
        return;
    climber_ = controller;
    controller->SetOnLadder(true);
}

void LadderZone::OnFixedStep() {
    FirstPersonController* controller = climber_.Get();
    if (!controller) {
        climber_.Reset();
        return;
    }
    if (!Contains(controller->transform().Position()))
        Leave();
}

void LadderZone::OnDisabled() {
    if (climber_)
        Leave();
}

bool LadderZone::Contains(const glm::vec3& world) const {
    const auto* box = GetComponent<engine::BoxCollider>();
    // Without a box every point counts as outside, so a climber is let go at the next fixed step.
    if (!box)
        return false;
    // Tested in the zone's own space, so a turned zone works too. A box 4 high reaches 2 either
    // way from its center.
    const glm::vec3 local = transform().InverseTransformPoint(world) - box->center;
    const glm::vec3 half = box->size * 0.5f;
    return std::abs(local.x) <= std::abs(half.x) && std::abs(local.y) <= std::abs(half.y) &&
           std::abs(local.z) <= std::abs(half.z);
}

void LadderZone::Leave() {
    FirstPersonController* controller = climber_.Get();
    // Cleared before the report, so a listener that disables this zone finds no climber left to
    // report again.
    climber_.Reset();
    if (controller)
        controller->SetOnLadder(false);
}

}  // namespace mirewind::horror
