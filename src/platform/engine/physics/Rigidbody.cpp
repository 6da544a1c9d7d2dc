/*
 * Gathers pushes on a body and turns them into movement of its object's transform. Impulses change
 * the velocities at once, while forces and torques add up in two sums that Integrate applies over
 * its time step and then clears. Both routes ask for mass, centre and inertia when they need them,
 * so this class keeps no copy that could go stale when a collider changes. Enabling puts the body
 * on the physics system's list, and disabling, destruction and the destructor all take it off
 * through Leave.
 */
#include "platform/engine/physics/Rigidbody.h"

#include <glm/mat3x3.hpp>

#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/PhysicsSystem.h"

namespace mirewind::engine {

namespace {

// The solid collider on the body's own object that shapes its mass, if any.
const Collider* ShapingCollider(const GameObject& object) {
    for (const Collider* c : object.GetComponents<Collider>())
        if (!c->IsTrigger() && c->InWorld())
            return c;
    return nullptr;
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

MW_REGISTER(Rigidbody) {
    type.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic);
}

// Like a collider, a body gone without its hooks must not stay on the physics system's list.
Rigidbody::Rigidbody() {
    instances_.fetch_add(1, std::memory_order_relaxed);
}

Rigidbody::~Rigidbody() {
    Leave();
    instances_.fetch_sub(1, std::memory_order_relaxed);
}

float Rigidbody::EffectiveMass() const {
    return std::isfinite(mass) && mass > 0.0f ? mass : 1.0f;
}

bool Rigidbody::Pushable() const {
    return !isKinematic && !IsDestroyed();
}

void Rigidbody::AddForce(const glm::vec3& force, ForceKind kind) {
    if (!Pushable() || !Finite(force))
        return;
    // With mass 2, an impulse of 10 adds 5 units per second now, whatever the step. A force of 10
    // only joins the sum, and a step of 0.02 s turns it into 10 / 2 * 0.02 = 0.1.
    if (kind == ForceKind::Impulse)
        velocity_ += force / EffectiveMass();
    else
        force_ += force;
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                                   ForceKind kind) {
    if (!Pushable() || !Finite(force) || !Finite(position))
        return;
    AddForce(force, kind);
    // The lever arm crossed with the force is the torque, so a push in line with the centre of
    // mass gives zero and no spin.
    ApplyTorque(glm::cross(position - WorldCenterOfMass(), force), kind);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceKind kind) {
    if (!Pushable() || !Finite(torque))
        return;
    ApplyTorque(torque, kind);
}

void Rigidbody::ApplyTorque(const glm::vec3& torque, ForceKind kind) {
    if (kind == ForceKind::Impulse)
        angularVelocity_ += InverseInertiaWorld() * torque;
    else
        torque_ += torque;
}

glm::vec3 Rigidbody::WorldCenterOfMass() const {
    if (const Collider* c = ShapingCollider(gameObject()))
        return c->WorldCenter();
    return transform().Position();
}

glm::mat3 Rigidbody::InverseInertiaWorld() const {
    const float m = EffectiveMass();
    // A solid ball of half a unit.
    glm::vec3 inertia(0.1f * m);
    // The fallback is the ball formula 2/5 m r² with r = 0.5, which is 0.4 * 0.25 = 0.1 per unit
    // of mass.
    if (const Collider* c = ShapingCollider(gameObject()))
        c->LocalInertia(m, inertia);
    glm::vec3 inverse(0.0f);
    // An axis with almost no inertia gets an inverse of 0, so torque cannot turn the body about it
    // and nothing divides by zero.
    for (int i = 0; i < 3; ++i)
        inverse[i] = inertia[i] > 1e-12f ? 1.0f / inertia[i] : 0.0f;
    // The inertia is known along the object's own axes: the transpose brings a world torque into
    // them, the diagonal scales it, and r takes the result back.
    const glm::mat3 r = glm::mat3_cast(transform().Rotation());
    return r *
           glm::mat3(glm::vec3(inverse.x, 0, 0), glm::vec3(0, inverse.y, 0),
                     glm::vec3(0, 0, inverse.z)) *
           glm::transpose(r);
}

void Rigidbody::Integrate(float dt, const glm::vec3& gravity) {
    if (!std::isfinite(mass) || mass <= 0.0f) {
        if (!warnedMass_)
            Log::Warning("Rigidbody on \"{}\": mass {} is not above 0; moving it as mass 1",
                         gameObject().Path(), mass);
        warnedMass_ = true;
    }
    if (isKinematic) {
        // Dropping the sums keeps forces gathered before the body became kinematic from acting
        // once it is dynamic again.
        force_ = torque_ = glm::vec3(0.0f);
        return;
    }
    const float m = EffectiveMass();
    velocity_ += (force_ / m + (useGravity ? gravity : glm::vec3(0.0f))) * dt;
    angularVelocity_ += InverseInertiaWorld() * torque_ * dt;
    force_ = torque_ = glm::vec3(0.0f);
    // Dividing keeps the factor between 0 and 1 for any step: drag 5 over 0.02 s gives 1 / 1.1,
    // about 0.91. A factor of 1 - drag * dt would reverse the motion once the product passed 1.
    if (drag > 0.0f)
        velocity_ *= 1.0f / (1.0f + drag * dt);
    if (angularDrag > 0.0f)
        angularVelocity_ *= 1.0f / (1.0f + angularDrag * dt);
    if (!Finite(velocity_) || !Finite(angularVelocity_)) {
        Log::Warning("Rigidbody on \"{}\": its motion overflowed; it stops", gameObject().Path());
        velocity_ = angularVelocity_ = glm::vec3(0.0f);
        return;
    }

    const float angle = glm::length(angularVelocity_) * dt;
    // A body at rest leaves its transform unwritten.
    if (velocity_ == glm::vec3(0.0f) && angle == 0.0f)
        return;
    Transform& t = transform();
    const glm::vec3 position = t.Position();
    const glm::quat rotation = t.Rotation();
    const glm::vec3 centre = WorldCenterOfMass();
    // Without spin there is no axis to normalize, hence the test on the angle. The turn is about a
    // world axis, so it multiplies from the left, and normalizing stops rounding from building up
    // over many steps.
    const glm::quat turned =
        angle > 0.0f
            ? glm::normalize(glm::angleAxis(angle, glm::normalize(angularVelocity_)) * rotation)
            : rotation;
    // The body turns about its centre of mass, which may lie off the object's origin.
    t.SetPositionAndRotation(
        centre + velocity_ * dt + turned * glm::inverse(rotation) * (position - centre), turned);
}

void Rigidbody::OnEnabled() {
    runtime().Service<PhysicsSystem>().Add(*this);
}

void Rigidbody::OnDisabled() {
    Leave();
}

void Rigidbody::OnDestroyed() {
    Leave();
}

void Rigidbody::Leave() {
    if (physics_)
        physics_->Remove(*this);
}

}  // namespace mirewind::engine
