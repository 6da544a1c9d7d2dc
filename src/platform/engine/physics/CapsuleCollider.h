#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/physics/Collider.h"

namespace mirewind::engine {

// A capsule around `center` along the object's X, Y or Z axis (`direction` 0, 1 or 2).
// `height` is the whole length, caps included; a height below twice the radius makes a ball.
// The radius grows with the larger of the two other axes of the object's scale, the height
// with the scale along the capsule.
class CapsuleCollider : public Collider {
    MW_REFLECTED(CapsuleCollider, Collider)
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

  protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale,
                                                 glm::vec3& offset) override;
};

}  // namespace mirewind::engine
