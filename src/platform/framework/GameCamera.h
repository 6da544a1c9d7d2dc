#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace mirewind::framework {

// A view the main camera can attach to. It watches `target` from `offset` (in the target's
// own axes); headless it moves only when asked to.
class GameCamera : public engine::Component {
    MW_REFLECTED(GameCamera, engine::Component)
  public:
    engine::Ref<engine::GameObject> target;
    glm::vec3 offset{0.0f, 0.0f, 0.0f};

    // Puts the camera where it belongs for its target at once, with no easing in between.
    // Without a target it stays where it is.
    virtual void MoveCameraInstant();
};

}  // namespace mirewind::framework
