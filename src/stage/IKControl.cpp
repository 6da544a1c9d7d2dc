/*
 * Each animator pass turns the fields held here into weights and goals on one Animator. The setup
 * step fills in the animator and, when a look tag is set, the object to look at; FindPlayer can
 * replace that object later, and the next active pass picks it up because the passes read the
 * references afresh. Nothing is cached between passes, so a target can be swapped or cleared at
 * run time.
 */
#include "stage/IKControl.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"

namespace mirewind {

MW_REGISTER(IKControl) {
    type.Field("animator", &IKControl::animator)
        .Field("ikActive", &IKControl::ikActive)
        .Field("rightHandObj", &IKControl::rightHandObj)
        .Field("leftHandObj", &IKControl::leftHandObj)
        .Field("rightFootObj", &IKControl::rightFootObj)
        .Field("leftFootObj", &IKControl::leftFootObj)
        .Field("lookObj", &IKControl::lookObj)
        .Field("lookTag", &IKControl::lookTag)
        .Operation("FindPlayer", &IKControl::FindPlayer);
}

void IKControl::OnFirstEnabled() {
    // The animator on this object replaces whatever the scene put in the field.
    animator = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());
    if (lookTag.empty())
        return;
    // When nothing carries the tag, lookObj keeps the object the scene gave it.
    if (engine::GameObject* tagged = runtime().GetWorld().FindWithTag(lookTag))
        lookObj = engine::Ref<engine::GameObject>(tagged);
}

void IKControl::FindPlayer() {
    engine::GameObject* player = runtime().GetWorld().FindWithTag(kPlayerTag);
    if (!player) {
        engine::Log::Info("NOT Find");
        return;
    }
    lookObj = engine::Ref<engine::GameObject>(player->FindChild(kPlayerCameraName));
    engine::Log::Info("Find Player!");
}

void IKControl::OnAnimatorPass(int layer) {
    (void)layer;
    engine::Animator* a = animator.Get();
    if (!a)
        return;
    using engine::IKGoal;
    // Switched off, the pass writes zero weights instead of just returning, so goals weighted by
    // an earlier active pass let go of the limbs and head.
    if (!ikActive) {
        for (IKGoal goal :
             {IKGoal::RightHand, IKGoal::LeftHand, IKGoal::RightFoot, IKGoal::LeftFoot}) {
            a->SetIKPositionWeight(goal, 0.0f);
            a->SetIKRotationWeight(goal, 0.0f);
        }
        a->SetLookAtWeight(0.0f);
        return;
    }
    if (engine::GameObject* look = lookObj.Get()) {
        a->SetLookAtWeight(1.0f, 0.5f, 1.0f, 1.0f, 0.5f);
        a->SetLookAtPosition(look->transform().Position());
    }
    for (auto [goal, target] : {std::pair{IKGoal::RightHand, rightHandObj.Get()},
                                std::pair{IKGoal::LeftHand, leftHandObj.Get()}}) {
        // Targets are optional one by one: a hand without one is skipped and the other is still
        // placed.
        if (!target)
            continue;
        a->SetIKPositionWeight(goal, 1.0f);
        a->SetIKRotationWeight(goal, 1.0f);
        a->SetIKPosition(goal, target->transform().Position());
        a->SetIKRotation(goal, target->transform().Rotation());
    }
    for (auto [goal, target] : {std::pair{IKGoal::RightFoot, rightFootObj.Get()},
                                std::pair{IKGoal::LeftFoot, leftFootObj.Get()}}) {
        if (!target)
            continue;
        a->SetIKRotationWeight(goal, 1.0f);
        a->SetIKRotation(goal, target->transform().Rotation());
    }
}

}  // namespace mirewind
