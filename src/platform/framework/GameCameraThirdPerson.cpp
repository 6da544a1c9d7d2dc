/*
 * Keeps an orbit as two angles and turns them into a pose only in MoveCameraInstant; resetting or
 * setting the angles does not move the camera by itself.
 */
#include "platform/framework/GameCameraThirdPerson.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind::framework {

MW_REGISTER(GameCameraThirdPerson) {
    type.Field("distance", &GameCameraThirdPerson::distance)
        .AtLeast(0.0)
        .Field("initialSpin", &GameCameraThirdPerson::initialSpin)
        .Field("initialPitch", &GameCameraThirdPerson::initialPitch)
        .Operation("ResetRotation", &GameCameraThirdPerson::ResetRotation);
}

void GameCameraThirdPerson::OnCreated() {
    spin_ = initialSpin;
    pitch_ = initialPitch;
}

void GameCameraThirdPerson::ResetRotation() {
    spin_ = initialSpin;
    pitch_ = initialPitch;
    ++resets_;
}

void GameCameraThirdPerson::SetRotation(float spinDegrees, float pitchDegrees) {
    spin_ = spinDegrees;
    pitch_ = pitchDegrees;
}

void GameCameraThirdPerson::MoveCameraInstant() {
    engine::GameObject* followed = target.Get();
    if (!followed)
        return;
    const engine::Transform& t = followed->transform();
    glm::vec3 pivot = t.TransformPoint(offset);
    // The target's rotation stands on the left, so spin and pitch are measured in the target's
    // axes: with both at 0 the camera sits at -distance on the target's z axis.
    glm::quat orbit = t.Rotation() * engine::Transform::FromEuler(glm::vec3(pitch_, spin_, 0.0f));
    transform().SetPosition(pivot + orbit * glm::vec3(0.0f, 0.0f, -distance));
    // At distance 0 the camera is on the pivot and has no direction to look along, so the orbit
    // gives the rotation directly.
    if (distance > 0.0f)
        transform().LookAt(pivot, t.Up());
    else
        transform().SetRotation(orbit);
}

}  // namespace mirewind::framework
