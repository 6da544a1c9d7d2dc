#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace mirewind::framework {

// A character of the story that is not the player. Scene data may tell it to follow an
// object: it then heads straight for it each frame at its walk or run speed, each times its
// scale, and halts within `followDistance`. Scales let game code slow or freeze the
// character without touching the speeds scene data set.
class NonPlayerCharacter : public engine::Component {
    MW_REFLECTED(NonPlayerCharacter, engine::Component)
  public:
    float walkSpeed = 1.0f;
    float runSpeed = 3.0f;
    float walkSpeedScale = 1.0f;
    float runSpeedScale = 1.0f;
    float followDistance = 1.0f;
    engine::Ref<engine::GameObject> followTarget;
    bool followRunning = false;

    // Runs or walks as `followRunning` says.
    void FollowObject(engine::GameObject* object);
    void StopFollowing();
    bool IsFollowing() const { return static_cast<bool>(followTarget); }
    // Metres per second it moves at while following.
    float FollowSpeed() const;

  protected:
    void OnFrame() override;
};

}  // namespace mirewind::framework
