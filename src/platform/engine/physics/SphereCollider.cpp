/*
 * Gives the collider base a ball: Params packs the fields that define it, and BuildShape makes the
 * Bullet sphere and its offset for a given scale.
 */
#include "platform/engine/physics/SphereCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(SphereCollider) {
    type.Field("isTrigger", &SphereCollider::IsTrigger, &SphereCollider::SetTrigger)
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
}

Collider::ShapeParams SphereCollider::Params() const {
    return {{center.x, center.y, center.z, radius}};
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const glm::vec3& scale,
                                                             glm::vec3& offset) {
    // Under scale (1, 3, 2) a radius of 0.5 becomes 1.5. A negative radius counts as its size.
    float r = std::abs(radius) * std::max({scale.x, scale.y, scale.z});
    offset = center * scale;
    // One infinite or NaN term makes the whole sum non-finite, so a single test covers all four.
    if (!std::isfinite(r + offset.x + offset.y + offset.z)) {
        Log::Error("SphereCollider on \"{}\": its centre and radius must be finite",
                   gameObject().Path());
        return nullptr;
    }
    return std::make_unique<btSphereShape>(r);
}

}  // namespace mirewind::engine
