/*
 * Steers a zombie after the object it holds as its target and reacts when an object with the
 * target's tag enters its trigger. A frame either zeroes the animation and agent speeds during a
 * cutscene, or sets both and refreshes the destination, looking up targetTag only while no target
 * is held. OnFrame and ReTaerget both go through TakeTarget, which stores the target and draws the
 * animation speed.
 */
#include "encounters/EnemySimpleFollow.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/StateHandler.h"

namespace mirewind {

MW_REGISTER(EnemySimpleFollow) {
    type.Field("TriggerCutscene", &EnemySimpleFollow::TriggerCutscene)
        .Field("TriggerActionList", &EnemySimpleFollow::TriggerActionList)
        .Field("walkAnimSpeed", &EnemySimpleFollow::walkAnimSpeed)
        .Field("targetTag", &EnemySimpleFollow::targetTag)
        .TriggerTag(&EnemySimpleFollow::targetTag)
        .Operation("ReTaerget", &EnemySimpleFollow::ReTaerget);
}

void EnemySimpleFollow::OnCreated() {
    agent = GetComponent<engine::NavMeshAgent>();
    myAnimator = GetComponent<engine::Animator>();
}

engine::Transform* EnemySimpleFollow::Target() const {
    engine::GameObject* object = target.Get();
    return object ? &object->transform() : nullptr;
}

// The speed is drawn only for a real target, so a failed search leaves the previous randomSpeed in
// place. With walkAnimSpeed 2.0 the draw falls between 1.8 and 2.2.
void EnemySimpleFollow::TakeTarget(engine::GameObject* object) {
    target = object;
    if (!object)
        return;
    randomSpeed =
        runtime().GetRandom().Range(walkAnimSpeed - kSpeedSpread, walkAnimSpeed + kSpeedSpread);
}

void EnemySimpleFollow::OnFrame() {
    auto* state = runtime().FindService<framework::StateHandler>();
    if (!state)
        return;
    auto* animator = myAnimator.Get();
    auto* walker = agent.Get();
    if (state->IsInCutscene()) {
        if (animator)
            animator->SetFloat(kSpeedParameter, 0.0f);
        if (walker)
            walker->speed = 0.0f;
        return;
    }
    if (!target)
        TakeTarget(runtime().GetWorld().FindWithTag(targetTag));
    engine::GameObject* goal = target.Get();
    if (!goal)
        return;
    if (animator)
        animator->SetFloat(kSpeedParameter, randomSpeed);
    if (walker) {
        walker->speed = kAgentSpeed;
        walker->SetDestination(goal->transform().Position());
    }
}

void EnemySimpleFollow::ReTaerget() {
    // The tag changes along with the target: if no player is found here, OnFrame goes on searching
    // for one, and OnTriggerEntered now reacts to the player instead of the earlier tag.
    targetTag = kPlayerTag;
    engine::GameObject* player = runtime().GetWorld().FindWithTag(kPlayerTag);
    if (!player)
        engine::Log::Warning("no object tagged \"{}\" for {} to pursue", kPlayerTag,
                             gameObject().Path());
    TakeTarget(player);
}

void EnemySimpleFollow::OnTriggerEntered(engine::Collider& other) {
    if (!other.gameObject().CompareTag(targetTag))
        return;
    // A cutscene takes precedence; the action list runs only when none is set.
    if (auto* cutscene = TriggerCutscene.Get()) {
        cutscene->Interact();
        return;
    }
    if (!TriggerActionList)
        return;
    TriggerActionList->useParameters = true;
    // front() needs an element, so a list without parameters skips the write but still runs below.
    if (TriggerActionList->parameters.empty()) {
        engine::Log::Warning("{}: action list \"{}\" declares no parameter for the zombie",
                             gameObject().Path(), TriggerActionList->name);
    } else {
        TriggerActionList->parameters.front().intValue = 0;
    }
    runtime().Service<framework::ActionRunner>().RunAsset(TriggerActionList.get(), &gameObject());
}

}  // namespace mirewind
