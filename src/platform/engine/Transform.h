#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <bit>
#include <cstdint>
#include <memory>

namespace mirewind::engine {

class GameObject;
template <typename T, typename Side>
class SlotPool;

enum class Space { Self, World };

// Position, rotation and scale of an object, local to its parent and in the world.
// The engine's axes: +Z is forward, +Y is up, +X is right (left-handed, as on the phone).
// Euler angles are degrees, applied Z, then X, then Y.
//
// Every object's transform lives in one pool (SlotPool), one cache line each, in the order the
// objects were made, so that a hook that moves many objects reads their poses in order without
// touching the objects; the object is found from the transform's address.
class Transform {
  public:
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const;
    Transform* Parent() const { return parent_; }

    const glm::vec3& LocalPosition() const { return localPosition_; }
    const glm::quat& LocalRotation() const { return localRotation_; }
    const glm::vec3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p) { Store(localPosition_, p); }
    void SetLocalRotation(const glm::quat& q) { Store(localRotation_, glm::normalize(q)); }
    void SetLocalScale(const glm::vec3& s) { Store(localScale_, s); }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 LossyScale() const;
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    void SetForward(const glm::vec3& direction);

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

    void Translate(const glm::vec3& delta, Space space = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void LookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

    static glm::quat FromEuler(const glm::vec3& degrees);
    static glm::vec3 ToEuler(const glm::quat& q);

    // Rises with every change of the local values, so that whoever caches a world pose can
    // tell it is still good while no stamp up the parent chain has moved past its own.
    std::uint64_t ChangeStamp() const { return changeStamp_; }
    // The same for the world pose: it stays while neither this transform nor any above it has
    // changed.
    std::uint64_t WorldStamp() const { return ChainStamp(); }
    // For changes made from outside the local values, such as a new parent. The thread keeps
    // the last few transforms changed, so that a reader can tell which moved.
    void MarkChanged() {
        changeStamp_ = ++lastChange_;
        recent_[lastChange_ % kRecent] = this;
    }

    // The thread's last change stamp.
    static std::uint64_t LastChange() { return lastChange_; }
    // Calls `visit(transform)` for each change after the stamp `seen` (a transform changed
    // twice comes twice; one since destroyed may come, to be compared, never followed) and
    // answers true; or answers false, visiting none, when more changed than it remembers.
    template <typename Visit>
    static bool ForEachChangedSince(std::uint64_t seen, Visit&& visit) {
        if (seen > lastChange_ || lastChange_ - seen > kRecent)
            return false;
        for (std::uint64_t t = seen + 1; t <= lastChange_; ++t)
            visit(recent_[t % kRecent]);
        return true;
    }

  private:
    // A value set to the very bits it holds changes no pose: nothing is stamped then, so that
    // the caches of every transform, and whoever follows the stamps (the colliders' sync, the
    // triggers), stay good through a hook that sets the same pose each frame. Compared bit for
    // bit, so that 0 and -0 still count as a change.
    // Lane by lane in registers: a byte compare of the whole value would read back, in one
    // wide load, the narrow stores that just built it (a failed store forwarding each write).
    template <typename V>
    void Store(V& held, const V& value) {
        bool same = true;
        for (glm::length_t i = 0; i < V::length(); ++i)
            same &= std::bit_cast<std::uint32_t>(held[i]) == std::bit_cast<std::uint32_t>(value[i]);
        if (same)
            return;
        held = value;
        MarkChanged();
    }

    // The highest stamp from here up the parent chain, plus one: no cached matrix is ever
    // taken for 0.
    std::uint64_t ChainStamp() const;

    // Shared by every transform of a thread, so that a parent's later change always stamps
    // higher. A cache clock, not game state: per thread, so that runtimes on two threads never
    // share it, and not per runtime, since detached templates belong to none.
    inline static thread_local std::uint64_t lastChange_ = 0;
    static constexpr std::uint64_t kRecent = 32;
    inline static thread_local const Transform* recent_[kRecent] = {};

    friend class GameObject;
    friend class SlotPool<Transform, GameObject*>;
    Transform() = default;

    // The parent object's, kept by it, so that walks up the chain need not visit the objects.
    Transform* parent_ = nullptr;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::uint64_t changeStamp_ = 0;
    // The world matrix and its inverse as last worked out, good while the chain's stamp is the
    // one they were worked out at (a pose is read many times a frame, and changes far less).
    // Made on first need, so that objects whose pose nobody reads stay small.
    // Each also notes the thread's last change when it was last found good: while no
    // transform of the thread has changed since, it is good without a walk up the chain.
    struct WorldCache {
        glm::mat4 world{1.0f};
        glm::mat4 inverse{1.0f};
        glm::vec3 position{0.0f};
        std::uint64_t worldStamp = 0;
        std::uint64_t inverseStamp = 0;
        std::uint64_t positionStamp = 0;
        std::uint64_t worldSeen = 0;
        std::uint64_t positionSeen = 0;
    };
    WorldCache& Cache() const;
    mutable std::unique_ptr<WorldCache> cache_;
};

}  // namespace mirewind::engine
