#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/navigation/NavMeshAgent.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/Cutscene.h"

namespace mirewind {

// Walks a zombie towards the object tagged `targetTag` on the navigation mesh. The agent
// crawls at a fixed 0.1; the pace the player sees is the walk animation's "Speed", drawn a
// little around `walkAnimSpeed` once per target. Pursuit freezes while a cutscene plays.
// The target touching the zombie's trigger runs `TriggerCutscene` or `TriggerActionList`.
class EnemySimpleFollow : public engine::Component {
    MW_REFLECTED(EnemySimpleFollow, engine::Component)
  public:
    static constexpr const char* kPlayerTag = "Player";
    static constexpr const char* kSpeedParameter = "Speed";
    static constexpr float kAgentSpeed = 0.1f;
    static constexpr float kSpeedSpread = 0.2f;

    engine::Ref<framework::Cutscene> TriggerCutscene;
    std::shared_ptr<framework::ActionListAsset> TriggerActionList;
    float walkAnimSpeed = 2.0f;
    std::string targetTag;

    // Pursues the player again, with a fresh walk-animation speed.
    void ReTaerget();

    void OnTriggerEntered(engine::Collider& other) override;

    float RandomSpeed() const { return randomSpeed; }
    engine::Transform* Target() const;

  protected:
    void OnCreated() override;
    void OnFrame() override;

  private:
    void TakeTarget(engine::GameObject* object);

    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::Animator> myAnimator;
    float randomSpeed = 0.0f;
    engine::Ref<engine::GameObject> target;
};

}  // namespace mirewind
