#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace mirewind::engine {

// A view into the world. Headless nothing is drawn: a camera holds what a renderer would ask
// of it (its angle of view and clip planes) and answers the ray through a point of its view.
class Camera : public Component {
    MW_REFLECTED(Camera, Component)
  public:
    // The tag of the camera the game looks through.
    static constexpr const char* kMainCameraTag = "MainCamera";

    // Vertical angle of view, in degrees.
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Cameras draw in rising order of depth, so a higher one draws over a lower one.
    float depth = 0.0f;

    // The first enabled camera on the active object tagged "MainCamera"; nullptr when none.
    static Camera* Main();

    // The ray from the camera through the centre of its view: its position and forward axis.
    glm::vec3 RayOrigin() const;
    glm::vec3 RayDirection() const;
};

}  // namespace mirewind::engine
