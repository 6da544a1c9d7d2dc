#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Rigidbody.h"

namespace mirewind::engine {

// Where a ray met a collider. The collider is held by handle: a hit kept past the frame reads
// as having no collider once that collider is destroyed.
struct RaycastHit {
    glm::vec3 point{0.0f};
    // The surface's outward normal at the point.
    glm::vec3 normal{0.0f};
    // From the ray's origin to the point.
    float distance = 0.0f;
    Ref<Collider> collider;

    GameObject* gameObject() const {
        Collider* c = collider.Get();
        return c ? &c->gameObject() : nullptr;
    }
    // The body the hit collider belongs to, if any.
    Rigidbody* rigidbody() const {
        Collider* c = collider.Get();
        return c ? c->AttachedRigidbody() : nullptr;
    }
};

}  // namespace mirewind::engine
