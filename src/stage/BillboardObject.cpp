/*
 * Turns an object toward a camera's position each frame, with world up as its up vector. The
 * mirroring scale replaces whatever local scale the object had, and without a camera the rotation
 * is left alone.
 */
#include "stage/BillboardObject.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind {

MW_REGISTER(BillboardObject) {
    type.Field("targetCamera", &BillboardObject::targetCamera);
}

void BillboardObject::OnFirstEnabled() {
    transform().SetLocalScale(glm::vec3(-1.0f, 1.0f, 1.0f));
}

void BillboardObject::OnFrame() {
    if (engine::Camera* camera = targetCamera.Get())
        transform().LookAt(camera->transform().Position(), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace mirewind
