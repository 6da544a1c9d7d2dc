#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/animation/Animator.h"

namespace mirewind {

// Puts an animated character's hands and feet on targets and turns its head toward what it
// looks at, in each inverse-kinematics pass of its animator. Feet only take the targets'
// rotation: their height stays the animation's, so they never sink into the floor.
class IKControl : public engine::Component {
    MW_REFLECTED(IKControl, engine::Component)
  public:
    static constexpr const char* kPlayerTag = "Player";
    static constexpr const char* kPlayerCameraName = "First Person Cam";

    engine::Ref<engine::Animator> animator;
    bool ikActive = false;
    engine::Ref<engine::GameObject> rightHandObj;
    engine::Ref<engine::GameObject> leftHandObj;
    engine::Ref<engine::GameObject> rightFootObj;
    engine::Ref<engine::GameObject> leftFootObj;
    engine::Ref<engine::GameObject> lookObj;
    std::string lookTag;

    // Looks at the player's first-person camera from now on.
    void FindPlayer();

    void OnAnimatorPass(int layer) override;

  protected:
    void OnFirstEnabled() override;
};

}  // namespace mirewind
