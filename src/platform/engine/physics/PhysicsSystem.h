#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/physics/LayerMask.h"
#include "platform/engine/physics/RaycastHit.h"

namespace mirewind::engine {

class Collider;
class Rigidbody;
class Runtime;

// Whether a cast sees trigger colliders.
enum class TriggerHits { Hit, Ignore };

// The physics of a run (a runtime service, made when the first collider or body needs it): a
// Bullet collision world of every collider in the world, ray casts against it, and the fixed
// step that moves bodies and reports triggers. Colliders are brought up to date with their
// objects before every cast and every step; only those whose transform or fields changed are
// touched.
class PhysicsSystem {
  public:
    static constexpr float kUnlimited = std::numeric_limits<float>::infinity();

    explicit PhysicsSystem(Runtime& runtime);
    ~PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The physics of Runtime::Current().
    static PhysicsSystem& Get();

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    // The nearest collider on a layer of `mask` that the ray from `origin` along `direction`
    // meets within `maxDistance`. A ray that starts inside a collider does not hit that one;
    // a zero direction hits nothing.
    std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance = kUnlimited,
                                      LayerMask mask = LayerMask::DefaultRaycastLayers(),
                                      TriggerHits triggers = TriggerHits::Hit);

    // One fixed step of `dt` seconds: bodies move, then triggers report new overlaps. The
    // runtime calls it in its fixed steps.
    void Step(float dt);
    // Brings every collider that moved or changed up to date now.
    void SyncTransforms();

    size_t ColliderCount() const { return colliders_.size(); }
    size_t BodyCount() const { return bodies_.size(); }
    // How many times a collider's place or shape was handed to Bullet; for tests and
    // benchmarks of what a step costs.
    std::uint64_t Updates() const { return updates_; }

  private:
    friend class Collider;
    friend class Rigidbody;
    struct Bullet;
    struct Touching;

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void Sync(Collider& collider);
    void ReportTriggers();
    // What a trigger that has not changed since the last pass touches now: what it touched then,
    // less what has changed since, plus whatever of that it touches now.
    void TouchAgain(Collider& trigger, Touching& touching);

    Runtime& runtime_;
    std::unique_ptr<Bullet> bullet_;
    int system_ = 0;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t updates_ = 0;
    // Counts the trigger passes; changes are stamped with the number of the next.
    std::uint64_t pass_ = 1;
    // The colliders changed since the last pass began, and those of the pass running now;
    // whether a collider left the world since the last pass began (a trigger's memory of what
    // it touched may then name one that is gone, so every trigger asks Bullet afresh).
    std::vector<Collider*> moved_;
    std::vector<Collider*> movedNow_;
    bool removedSincePass_ = false;
    // The pairs of colliders (by serial, smaller first) that overlapped at the last step,
    // sorted.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> overlaps_;
};

}  // namespace mirewind::engine
