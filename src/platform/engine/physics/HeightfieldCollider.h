#pragma once

#include "platform/engine/physics/Collider.h"

namespace mirewind::engine {

class Terrain;

// The solid ground of the Terrain on the same object: its grid of heights, scaled with the
// object. Without a usable Terrain it stays out of the physics world and says why in the log.
class HeightfieldCollider : public Collider {
    MW_REFLECTED(HeightfieldCollider, Collider)
  protected:
    ShapeParams Params() const override;
    std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale,
                                                 glm::vec3& offset) override;
};

}  // namespace mirewind::engine
