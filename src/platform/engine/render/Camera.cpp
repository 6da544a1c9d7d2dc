/*
 * Finds the camera the game looks through and gives the ray through the centre of its view. Main
 * goes from the current runtime to its world, to the tagged object, to that object's first enabled
 * camera. The ray is read from the object's transform at each call.
 */
#include "platform/engine/render/Camera.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"

namespace mirewind::engine {

MW_REGISTER(Camera) {
    type.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth);
}

Camera* Camera::Main() {
    auto* runtime = Runtime::CurrentOrNull();
    if (!runtime)
        return nullptr;
    auto* object = runtime->GetWorld().FindWithTag(kMainCameraTag);
    if (!object)
        return nullptr;
    for (auto* camera : object->GetComponents<Camera>()) {
        if (camera->Enabled())
            return camera;
    }
    // With no enabled camera on the found object, no other tagged object is tried.
    return nullptr;
}

glm::vec3 Camera::RayOrigin() const {
    return gameObject().transform().Position();
}

glm::vec3 Camera::RayDirection() const {
    return gameObject().transform().Forward();
}

}  // namespace mirewind::engine
