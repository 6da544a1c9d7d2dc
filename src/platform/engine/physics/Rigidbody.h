#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <atomic>

#include "platform/engine/Component.h"

namespace mirewind::engine {

class PhysicsSystem;

// How a push is taken: a force acts over the next physics step and weighs against the mass;
// an impulse changes the velocity at once, also against the mass.
enum class ForceKind { Force, Impulse };

// Moves its object by simple dynamics in the physics step: gravity, forces and torques,
// velocity and spin, with drag. Its centre of mass and its resistance to turning come from
// the first solid collider on its object (a ball of half a unit without one). A kinematic
// body is moved by whoever sets its transform and takes no pushes. Bodies do not bounce off
// colliders: they pass through them.
class Rigidbody : public Component {
    MW_REFLECTED(Rigidbody, Component)
  public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;

    Rigidbody();
    ~Rigidbody() override;

    // How many bodies exist now, in any world: while there are none, no collider has one.
    static int Instances() { return instances_.load(std::memory_order_relaxed); }

    const glm::vec3& Velocity() const { return velocity_; }
    void SetVelocity(const glm::vec3& v) { velocity_ = v; }
    // Radians per second about each world axis.
    const glm::vec3& AngularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(const glm::vec3& w) { angularVelocity_ = w; }

    void AddForce(const glm::vec3& force, ForceKind kind = ForceKind::Force);
    // A push at a world point: off the centre of mass it also turns the body.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position,
                            ForceKind kind = ForceKind::Force);
    void AddTorque(const glm::vec3& torque, ForceKind kind = ForceKind::Force);

    glm::vec3 WorldCenterOfMass() const;
    // The mass the dynamics use: `mass`, or 1 when that is not a positive number.
    float EffectiveMass() const;

  protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

  private:
    friend class PhysicsSystem;

    inline static std::atomic<int> instances_{0};

    void Leave();
    void Integrate(float dt, const glm::vec3& gravity);
    // The inverse of the resistance to turning, about the world axes.
    glm::mat3 InverseInertiaWorld() const;
    void ApplyTorque(const glm::vec3& torque, ForceKind kind);
    bool Pushable() const;

    PhysicsSystem* physics_ = nullptr;
    size_t slot_ = 0;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 force_{0.0f};
    glm::vec3 torque_{0.0f};
    bool warnedMass_ = false;
};

}  // namespace mirewind::engine
