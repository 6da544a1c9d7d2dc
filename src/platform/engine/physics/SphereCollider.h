#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/physics/Collider.h"

namespace mirewind::engine {

// A ball around `center`; its radius grows with the largest axis of the object's scale.
class SphereCollider : public Collider {
    MW_REFLECTED(SphereCollider, Collider)
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;

  protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale,
                                                 glm::vec3& offset) override;
};

}  // namespace mirewind::engine
