#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/LayerMask.h"
#include "platform/engine/physics/RaycastHit.h"

class btCollisionObject;
struct btDbvtNode;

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
    // The depth of Bullet's broadphase trees (the longest path from a root to a collider); for
    // tests of what an insert or a cast walks.
    int TreeDepth() const;

  private:
    friend class Collider;
    friend class Rigidbody;
    struct Bullet;
    struct Touching;
    // A box in the world, from its low corner to its high one.
    struct Box {
        glm::vec3 low;
        glm::vec3 high;
    };
    // The box of a collider out of Bullet's world, which meets no other.
    static constexpr Box kNoBox{glm::vec3(std::numeric_limits<float>::infinity()),
                                glm::vec3(-std::numeric_limits<float>::infinity())};
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    // A pair found touching in a trigger pass, and which of the two hears of it first.
    struct Seen {
        Key key;
        Collider* first;
        Collider* second;
    };

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    // Hands a collider's place and shape to Bullet: `stamp` is the highest change stamp up its
    // parent chain, `params` its fields now.
    void Sync(Collider& collider, std::uint64_t stamp, const Collider::ShapeParams& params);
    // Puts the colliders of entering_ into Bullet's world: a few one by one, a crowd at once with
    // the broadphase's tree built afresh.
    void EnterBullet();
    // Builds the broadphase's tree of moving colliders anew, balanced, from its leaves and the
    // loose leaves `added` (in that order, which breaks ties).
    void RebuildTree(const std::vector<btDbvtNode*>& added);
    void ReportTriggers();
    // Whether `other` touches `trigger`: the quick test where it can tell, else Bullet's.
    void TestPair(Collider& trigger, Collider& other, Touching& touching);
    // What a trigger touches among every collider whose box meets its own; those that have not
    // changed since `testedAt` (when it is not 0) touch it as they did then.
    void TouchAll(Collider& trigger, std::uint64_t testedAt, Touching& touching);
    // What a trigger that has not changed since the last pass touches now: what it touched then,
    // less what has changed since, plus whatever of that it touches now.
    void TouchAgain(Collider& trigger, Touching& touching);
    // Fills movedBoxes_ from movedNow_, for TouchAgain.
    void GatherMovedBoxes();

    Runtime& runtime_;
    std::unique_ptr<Bullet> bullet_;
    int system_ = 0;
    std::vector<Collider*> colliders_;
    // Each collider's box as Bullet's tree keeps it (widened by the contact threshold), in the
    // same order; a collider out of Bullet's world has an empty one.
    std::vector<Box> boxes_;
    std::vector<Rigidbody*> bodies_;
    // The colliders of the sync running now that join Bullet's world at its end.
    std::vector<Collider*> entering_;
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
    // The boxes of the colliders of movedNow_ as Bullet's trees keep them (widened by the
    // contact threshold), and the box around them all: a trigger that has not changed and meets
    // none of them touches what it touched.
    struct MovedBox {
        glm::vec3 low;
        glm::vec3 high;
        Collider* collider;
    };
    std::vector<MovedBox> movedBoxes_;
    glm::vec3 movedLow_{0.0f};
    glm::vec3 movedHigh_{0.0f};
    // The pairs of colliders (by serial, smaller first) that overlapped at the last step,
    // sorted.
    std::vector<Key> overlaps_;
    // Working space of a trigger pass, kept so that a steady pass allocates nothing: what one
    // trigger touches, the pairs found, the pairs of this pass (then swapped with overlaps_).
    std::vector<const btCollisionObject*> found_;
    std::vector<Seen> seen_;
    std::vector<Key> now_;
    // The pairs of the last pass as they were found, before sorting.
    std::vector<Key> lastSeen_;
};

}  // namespace mirewind::engine
