/*
 * Keeps the main camera's transform on the pose of the attached game camera. Both ways to switch
 * go through Attach and then Follow, and each clears the other's timer, so a fade and a move never
 * run together. OnFrame advances the running timer and calls Follow again, so a game camera that
 * itself moves is tracked, even while the view is still travelling to it.
 */
#include "platform/framework/MainCamera.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/framework/StateHandler.h"

namespace mirewind::framework {

MW_REGISTER(MainCamera) {
    // What a view shows of it: where the player looks from.
    type.Shows("camera", "point");
    type.Field("firstCamera", &MainCamera::firstCamera);
}

namespace {

// Maps progress 0..1 to a blend weight that also starts at 0 and ends at 1. At t = 0.25, Smooth
// gives 0.15625, EaseIn 0.0625, EaseOut 0.4375 and Linear 0.25.
float Ease(MoveMethod method, float t) {
    switch (method) {
        case MoveMethod::Smooth:
            return t * t * (3.0f - 2.0f * t);
        case MoveMethod::EaseIn:
            return t * t;
        case MoveMethod::EaseOut:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case MoveMethod::Linear:
            break;
    }
    return t;
}

}  // namespace

MainCamera* MainCamera::Get() {
    auto* runtime = engine::Runtime::CurrentOrNull();
    if (!runtime)
        return nullptr;
    engine::GameObject* object = runtime->GetWorld().FindWithTag(kTag);
    return object ? object->GetComponent<MainCamera>() : nullptr;
}

float MainCamera::CrossfadeProgress() const {
    return fadeTime_ > 0.0f ? std::min(fadeElapsed_ / fadeTime_, 1.0f) : 1.0f;
}

float MainCamera::MoveProgress() const {
    return moveTime_ > 0.0f ? std::min(moveElapsed_ / moveTime_, 1.0f) : 1.0f;
}

void MainCamera::Attach(GameCamera* camera) {
    attached_ = engine::Ref<GameCamera>(camera);
    // A camera a cutscene picks is not one to hand back to play afterwards.
    auto* state = HasRuntime() ? runtime().FindService<StateHandler>() : nullptr;
    // Without a state handler every attach counts as free play. Detaching (a null camera) keeps
    // the last one remembered.
    if (camera && (!state || state->IsInGameplay()))
        lastGameplay_ = attached_;
}

void MainCamera::Crossfade(float transitionTime, GameCamera* camera) {
    Attach(camera);
    moveTime_ = 0.0f;
    moveElapsed_ = 0.0f;
    fadeTime_ = std::max(transitionTime, 0.0f);
    fadeElapsed_ = 0.0f;
    Follow();
}

void MainCamera::SetGameCamera(GameCamera* camera, float transitionTime, MoveMethod moveMethod) {
    Attach(camera);
    fadeTime_ = 0.0f;
    fadeElapsed_ = 0.0f;
    moveMethod_ = moveMethod;
    moveTime_ = std::max(transitionTime, 0.0f);
    moveElapsed_ = 0.0f;
    // The start pose must be taken before Follow, which overwrites the transform. A move begun
    // during another one therefore starts from where the view is now.
    moveFromPosition_ = transform().Position();
    moveFromRotation_ = transform().Rotation();
    Follow();
}

void MainCamera::OnFirstEnabled() {
    if (!attached_ && firstCamera)
        SetGameCamera(firstCamera.Get());
}

void MainCamera::OnFrame() {
    float dt = engine::FrameDeltaTime();
    if (IsCrossfading())
        fadeElapsed_ = std::min(fadeElapsed_ + dt, fadeTime_);
    if (IsMoving())
        moveElapsed_ = std::min(moveElapsed_ + dt, moveTime_);
    Follow();
}

void MainCamera::Follow() {
    GameCamera* camera = attached_.Get();
    // With nothing attached the view stays where it was last put.
    if (!camera)
        return;
    const engine::Transform& pose = camera->transform();
    if (IsMoving()) {
        float t = Ease(moveMethod_, MoveProgress());
        transform().SetPositionAndRotation(glm::mix(moveFromPosition_, pose.Position(), t),
                                           glm::slerp(moveFromRotation_, pose.Rotation(), t));
        return;
    }
    transform().SetPositionAndRotation(pose.Position(), pose.Rotation());
}

}  // namespace mirewind::framework
