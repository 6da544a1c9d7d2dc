/*
 * Turns a centre, radius, height and axis into one of Bullet's capsule shapes, scaled with the
 * object. Fields that make no capsule are logged and give null.
 */
#include "platform/engine/physics/CapsuleCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(CapsuleCollider) {
    type.Field("isTrigger", &CapsuleCollider::IsTrigger, &CapsuleCollider::SetTrigger)
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

Collider::ShapeParams CapsuleCollider::Params() const {
    // The axis is included as a float, so changing only the direction also counts as a change of
    // shape.
    return {{center.x, center.y, center.z, radius, height, static_cast<float>(direction)}};
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const glm::vec3& scale,
                                                              glm::vec3& offset) {
    offset = center * scale;
    // Checked before anything else uses it, because the direction indexes the scale below.
    if (direction < 0 || direction > 2) {
        Log::Error("CapsuleCollider on \"{}\": direction {} is not 0 (X), 1 (Y) or 2 (Z)",
                   gameObject().Path(), direction);
        return nullptr;
    }
    const int a = direction;
    // The remainder picks the two axes across the capsule. With direction 1, scale (1, 2, 3),
    // radius 0.5 and height 2, across is 3, r is 1.5, whole is 4 and the straight part is 1.
    const float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    const float r = std::abs(radius) * across;
    const float whole = std::abs(height) * scale[a];
    if (!std::isfinite(r + whole + offset.x + offset.y + offset.z)) {
        Log::Error("CapsuleCollider on \"{}\": its centre, radius and height must be finite",
                   gameObject().Path());
        return nullptr;
    }
    // Bullet measures the straight part between the two cap centres.
    const float straight = std::max(0.0f, whole - 2.0f * r);
    switch (a) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(r, straight);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(r, straight);
        // Only 1 gets here after the range check, and Bullet's plain capsule lies along Y.
        default:
            return std::make_unique<btCapsuleShape>(r, straight);
    }
}

}  // namespace mirewind::engine
