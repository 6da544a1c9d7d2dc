#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/Ref.h"
#include "platform/framework/GameCamera.h"

namespace mirewind::framework {

// How the view travels from one game camera to the next when the switch takes time.
enum class MoveMethod { Linear, Smooth, EaseIn, EaseOut };

// The camera the player looks through: the object tagged "MainCamera", carrying an engine
// camera and this component. It is attached to one game camera at a time and takes that
// camera's pose every frame. It keeps the last camera attached during free play, so that a
// cutscene that moved the view can hand it back.
//
// Two ways to change the camera: a crossfade blends the old picture into the new one over a
// time while the view is already at the new camera (headless the fade is recorded and runs
// on game time); SetGameCamera with a transition moves the view from where it is to the new
// camera over the time.
class MainCamera : public engine::Component {
    MW_REFLECTED(MainCamera, engine::Component)
  public:
    static constexpr const char* kTag = "MainCamera";

    // The camera attached first, when the component first becomes enabled.
    engine::Ref<GameCamera> firstCamera;

    // The main camera of `world`: the component on the object tagged "MainCamera"; nullptr
    // when there is none.
    static MainCamera* Find(engine::World& world);

    GameCamera* AttachedCamera() const { return attached_.Get(); }
    GameCamera* LastGameplayCamera() const { return lastGameplay_.Get(); }

    // A negative time counts as 0: the camera is attached with no fade.
    void Crossfade(float transitionTime, GameCamera* camera);
    void SetGameCamera(GameCamera* camera, float transitionTime = 0.0f,
                       MoveMethod moveMethod = MoveMethod::Linear);

    bool IsCrossfading() const { return fadeTime_ > 0.0f && fadeElapsed_ < fadeTime_; }
    // 0 as a crossfade starts, 1 once it is done (and when none ever ran).
    float CrossfadeProgress() const;
    float CrossfadeTime() const { return fadeTime_; }
    bool IsMoving() const { return moveTime_ > 0.0f && moveElapsed_ < moveTime_; }
    float MoveProgress() const;
    MoveMethod CurrentMoveMethod() const { return moveMethod_; }

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;

  private:
    void Attach(GameCamera* camera);
    void Follow();

    engine::Ref<GameCamera> attached_;
    engine::Ref<GameCamera> lastGameplay_;
    float fadeTime_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    float moveTime_ = 0.0f;
    float moveElapsed_ = 0.0f;
    MoveMethod moveMethod_ = MoveMethod::Linear;
    glm::vec3 moveFromPosition_{0.0f};
    glm::quat moveFromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::MoveMethod, "Linear", "Smooth", "EaseIn", "EaseOut");
