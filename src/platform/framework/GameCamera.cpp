/*
 * Places a camera at its target's offset point, turned the way the target is turned.
 */
#include "platform/framework/GameCamera.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind::framework {

MW_REGISTER(GameCamera) {
    type.Field("target", &GameCamera::target)
        .Field("offset", &GameCamera::offset)
        .Operation("MoveCameraInstant", &GameCamera::MoveCameraInstant);
}

void GameCamera::MoveCameraInstant() {
    engine::GameObject* followed = target.Get();
    if (!followed)
        return;
    const engine::Transform& t = followed->transform();
    // TransformPoint reads the offset in the target's own axes, so the camera swings round the
    // target as that turns.
    transform().SetPositionAndRotation(t.TransformPoint(offset), t.Rotation());
}

}  // namespace mirewind::framework
