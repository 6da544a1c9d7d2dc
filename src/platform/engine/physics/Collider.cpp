/*
 * Ties a collider's life to the physics system: enabling adds it, while disabling, destroying and
 * the destructor all go through Leave, which does nothing when no system is set. The rest answers
 * questions from the state kept for its shape.
 */
#include "platform/engine/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/physics/PhysicsSystem.h"
#include "platform/engine/physics/Rigidbody.h"

namespace mirewind::engine {

MW_REGISTER(Collider) {
    // Registered through the setter, so a change made by way of the field ticks the clock too.
    type.Field("isTrigger", &Collider::IsTrigger, &Collider::SetTrigger);
}

Collider::Collider() = default;

void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger_)
        return;
    isTrigger_ = trigger;
    ColliderClock::Tick(Id());
}

// A collider can go without its hooks (a world shutting down); it must not stay in Bullet's
// world as a dangling entry.
Collider::~Collider() {
    Leave();
}

Rigidbody* Collider::AttachedRigidbody() const {
    return gameObject().GetComponentInParent<Rigidbody>();
}

bool Collider::InWorld() const {
    return physics_ && inBullet_;
}

glm::vec3 Collider::WorldCenter() const {
    const Transform& t = transform();
    // offset_ already has the scale in it, so only rotation and position are applied: a centre of
    // 1 at scale 2 is stored as 2.
    return t.Position() + t.Rotation() * offset_;
}

bool Collider::LocalInertia(float mass, glm::vec3& out) const {
    // Without a shape, out is left untouched.
    if (!shape_)
        return false;
    btVector3 inertia(0, 0, 0);
    shape_->calculateLocalInertia(mass, inertia);
    out = {inertia.x(), inertia.y(), inertia.z()};
    return true;
}

void Collider::OnEnabled() {
    runtime().Service<PhysicsSystem>().Add(*this);
}

void Collider::OnDisabled() {
    Leave();
}

void Collider::OnDestroyed() {
    Leave();
}

void Collider::Leave() {
    if (physics_)
        physics_->Remove(*this);
}

}  // namespace mirewind::engine
