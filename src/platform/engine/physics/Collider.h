#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"

class btCollisionObject;
class btCollisionShape;

namespace mirewind::engine {

class PhysicsSystem;
class Rigidbody;

// A shape on an object that ray casts hit and triggers notice. It follows its object's world
// position, rotation and scale, and is in the physics world exactly while it is enabled on an
// active object: disabling or destroying it takes it out at once. A trigger reports every
// collider that starts to overlap it, to the components of both objects.
class Collider : public Component {
    MW_REFLECTED(Collider, Component)
  public:
    Collider();
    ~Collider() override;

    // The body that moves this collider: on its own object or the nearest parent with one.
    Rigidbody* AttachedRigidbody() const;
    // A trigger volume reports what overlaps it and blocks nothing.
    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // Whether ray casts and triggers can see it now.
    bool InWorld() const;
    // The middle of the shape in the world, as of the last physics update.
    glm::vec3 WorldCenter() const;
    // The shape's axis-aligned box in the world as the physics world last placed it, and a
    // count that rises each time it is placed, so a viewer can tell the box has not moved.
    const glm::vec3& BoundsLow() const { return boundsLow_; }
    const glm::vec3& BoundsHigh() const { return boundsHigh_; }
    std::uint64_t BoundsRevision() const { return boundsRevision_; }

  protected:
    // The field values a shape is built from (the object's scale aside); when they change,
    // the shape is built again.
    struct ShapeParams {
        std::array<float, 8> values{};
        std::uint64_t revision = 0;
        bool operator==(const ShapeParams&) const = default;
    };
    virtual ShapeParams Params() const = 0;
    // The shape at the object's world scale (absolute values), and where its centre lies in
    // the object's rotated frame, scale applied. Null, after an error in the log, when the
    // fields make no shape.
    virtual std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale,
                                                         glm::vec3& offset) = 0;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

  private:
    friend class PhysicsSystem;
    friend class Rigidbody;

    void Leave();
    // Whether `params` are the fields the shape was built from. Mostly they are the very same
    // bits, which are the same values unless one is not a number (which equals nothing, itself
    // included: such fields count as changed every time).
    bool BuiltFrom(const ShapeParams& params) const {
        if (builtComparable_ && std::memcmp(&params, &builtParams_, sizeof params) == 0)
            return true;
        return params == builtParams_;
    }
    // The resistance to turning about the object's axes for `mass`; false without a shape.
    bool LocalInertia(float mass, glm::vec3& out) const;

    bool isTrigger_ = false;
    PhysicsSystem* physics_ = nullptr;
    std::unique_ptr<btCollisionObject> object_;
    std::unique_ptr<btCollisionShape> shape_;
    bool inBullet_ = false;
    bool built_ = false;
    ShapeParams builtParams_;
    // Whether builtParams_ equals itself: a value that is not a number equals nothing.
    bool builtComparable_ = false;
    glm::vec3 builtScale_{1.0f};
    glm::vec3 offset_{0.0f};
    // The shape's box in the world at its last update, as Bullet's tests of it ask for it.
    glm::vec3 boundsLow_{0.0f};
    glm::vec3 boundsHigh_{0.0f};
    std::uint64_t boundsRevision_ = 0;
    std::uint64_t syncedStamp_ = 0;
    std::uint64_t serial_ = 0;
    size_t slot_ = 0;
    // The first trigger pass to see the latest change of place or shape; for a trigger, the
    // pass that last tested it and what it touched then. Two colliders that have not changed since
    // touch as they did, so their contact test is not run again.
    std::uint64_t changedAt_ = 0;
    std::uint64_t testedAt_ = 0;
    std::vector<const btCollisionObject*> touched_;
    // For a trigger, the pairs it reported at its last pass (serials, smaller first), in the
    // order it found them: what it adds to the physics' count of each pair.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reported_;
    // Which overlaps of it a trigger hook can hear of: whether a hook on its object hears every
    // collider, the bits (PhysicsSystem::hearTags_) of the tags its object's hooks hear, and the
    // bit of its object's tag when some hook hears that tag. An overlap is heard when a hook on
    // either side hears the other.
    struct Hearing {
        bool all = false;
        std::uint64_t hears = 0;
        std::uint64_t tag = 0;
        bool operator==(const Hearing&) const = default;
    };
    static bool Heard(const Hearing& a, const Hearing& b) {
        return a.all || b.all || (a.hears & b.tag) != 0 || (b.hears & a.tag) != 0;
    }
    // As the physics last worked it out, and as it was before that; and the first trigger pass
    // since it last entered Bullet's world (a pair of it found at that pass is new to it).
    Hearing hearing_;
    Hearing hearingBefore_;
    std::uint64_t enteredPass_ = 0;
    // The trigger test that last took it as a candidate, so that it is tested once.
    std::uint64_t candidateMark_ = 0;
};

}  // namespace mirewind::engine
