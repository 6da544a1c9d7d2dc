#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/physics/Collider.h"

namespace mirewind::engine {

// A box around `center` (in the object's own frame), `size` long on each of its axes before
// the object's scale.
class BoxCollider : public Collider {
    MW_REFLECTED(BoxCollider, Collider)
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

  protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale,
                                                 glm::vec3& offset) override;
};

}  // namespace mirewind::engine
