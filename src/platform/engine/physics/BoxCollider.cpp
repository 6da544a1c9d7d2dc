/*
 * Turns a box's centre and size into a Bullet box shape, with the object's scale already worked
 * into both. Params lists the same fields, so that a change to them can be noticed and the shape
 * built again.
 */
#include "platform/engine/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(BoxCollider) {
    type.Field("isTrigger", &BoxCollider::IsTrigger, &BoxCollider::SetTrigger)
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
}

Collider::ShapeParams BoxCollider::Params() const {
    return {{center.x, center.y, center.z, size.x, size.y, size.z}};
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const glm::vec3& scale,
                                                          glm::vec3& offset) {
    // Bullet takes half extents, and a negative size gives the same box as a positive one: size 3
    // at scale 2 gives 3.
    glm::vec3 half = glm::abs(size * scale) * 0.5f;
    offset = center * scale;
    // One sum tests all six values, since a single NaN or infinity leaves it non-finite.
    if (!std::isfinite(half.x + half.y + half.z + offset.x + offset.y + offset.z)) {
        Log::Error("BoxCollider on \"{}\": its centre and size must be finite",
                   gameObject().Path());
        return nullptr;
    }
    // With a smallest half extent of 0.02, the margin is at most 0.01.
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // Bullet keeps its margin inside the box; a thin box gets a thinner margin, not a fatter box.
    box->setMargin(std::min(box->getMargin(), std::min({half.x, half.y, half.z}) * 0.5f));
    return box;
}

}  // namespace mirewind::engine
