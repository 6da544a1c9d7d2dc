/*
 * Makes the tagged player component known to the run's PlayerSlot when it is first enabled and
 * takes it out again when it is destroyed. Position and SetPosition go straight to the transform,
 * so no second copy has to be kept in step.
 */
#include "platform/framework/Player.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/framework/GameCameraThirdPerson.h"
#include "platform/framework/MainCamera.h"
#include "platform/framework/PlayerSlot.h"

namespace mirewind::framework {

MW_REGISTER(Player) {
    // What a view shows of it and may read.
    type.Shows("player", "capsule").State("thirdPerson", &Player::ThirdPerson);
    type.Field("walkSpeedScale", &Player::walkSpeedScale)
        .Field("runSpeedScale", &Player::runSpeedScale);
}

glm::vec3 Player::Position() const {
    return transform().Position();
}

bool Player::ThirdPerson() const {
    const MainCamera* camera = MainCamera::Find(runtime().GetWorld());
    const GameCamera* attached = camera ? camera->AttachedCamera() : nullptr;
    // The type check also takes in classes derived from the third-person camera. No main camera,
    // or none attached, answers false.
    return attached && attached->Type().IsA(GameCameraThirdPerson::StaticType());
}

void Player::SetPosition(const glm::vec3& position) {
    transform().SetPosition(position);
}

void Player::OnFirstEnabled() {
    // The tag is looked at only this once, so tagging the object later does not register it.
    if (!gameObject().CompareTag(kTag)) {
        engine::Log::Warning(
            "the player character on {} is not tagged \"{}\"; it is not the "
            "current player",
            gameObject().Path(), kTag);
        return;
    }
    runtime().Service<PlayerSlot>().Set(this);
}

void Player::OnDestroyed() {
    if (auto* slot = runtime().FindService<PlayerSlot>())
        slot->Forget(*this);
}

}  // namespace mirewind::framework
