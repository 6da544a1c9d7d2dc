/*
 * Turns local poses into world poses by walking up the parent chain, and world-space requests back
 * into local values. The setters end in Store, which raises the change stamp only when bits
 * differ; LocalToWorld, WorldToLocal and Position compare the chain's highest stamp with the one
 * they last cached at. Rotation and LossyScale are worked out anew on each call. World setters
 * read the parent's pose first, so a parent has to be posed before its children for the result to
 * last.
 */
#include "platform/engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/SlotPool.h"

namespace mirewind::engine {

namespace {
// Apart from the readers of a pose, which run many times a frame and find the cache made: the
// making would cost each of them a larger frame.
template <typename Cache>
[[gnu::noinline]] void MakeTransformCache(std::unique_ptr<Cache>& cache) {
    cache = std::make_unique<Cache>();
}

// Brings an angle into 0 up to 359.9995 degrees. fmod keeps the sign, so -450 becomes -90 and then
// 270. Values a rounding error short of a full turn, such as 359.9998, become 0 rather than
// reading as almost 360.
float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0)
        d += 360.0f;
    if (d >= 359.9995f)
        d = 0.0f;
    return d;
}
}  // namespace

// The matrix is the product Y * X * Z, so a vector is turned about Z first, then X, then Y.
// ToEuler takes the angles out in the same order; the two must change together.
glm::quat Transform::FromEuler(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

// Angles come back wrapped, so a pitch set as -30 reads 330. Many angle triples give one rotation,
// so a round trip through FromEuler keeps the rotation but not necessarily the numbers.
glm::vec3 Transform::ToEuler(const glm::quat& q) {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)),
            WrapDegrees(glm::degrees(z))};
}

GameObject& Transform::gameObject() const {
    return *SlotPool<Transform, GameObject*>::SideOf(this);
}

glm::vec3 Transform::LocalEulerAngles() const {
    return ToEuler(localRotation_);
}
void Transform::SetLocalEulerAngles(const glm::vec3& d) {
    Store(localRotation_, FromEuler(d));
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

// With an own stamp of 7 and a parent stamped 12 the answer is 13. Stamps come from one rising
// counter per thread, so a later change anywhere up the chain gives a higher number than before.
std::uint64_t Transform::ChainStamp() const {
    std::uint64_t stamp = changeStamp_;
    for (Transform* p = Parent(); p; p = p->Parent())
        stamp = std::max(stamp, p->changeStamp_);
    return stamp + 1;
}

Transform::WorldCache& Transform::Cache() const {
    if (!cache_) [[unlikely]]
        MakeTransformCache(cache_);
    return *cache_;
}

glm::mat4 Transform::LocalToWorld() const {
    WorldCache& cache = Cache();
    // The quick way out: nothing on this thread has changed since the matrix was last found good,
    // so the chain is not walked. A stamp of 0 means no matrix was made yet.
    if (cache.worldStamp != 0 && cache.worldSeen == lastChange_)
        return cache.world;
    cache.worldSeen = lastChange_;
    const std::uint64_t stamp = ChainStamp();
    // Something changed, but not in this chain: the matrix still holds, and noting lastChange_
    // above makes the next read quick again.
    if (cache.worldStamp == stamp)
        return cache.world;
    glm::mat4 m = LocalMatrix();
    for (Transform* p = Parent(); p; p = p->Parent())
        m = p->LocalMatrix() * m;
    cache.world = m;
    cache.worldStamp = stamp;
    return m;
}

glm::mat4 Transform::WorldToLocal() const {
    WorldCache& cache = Cache();
    // The inverse keeps no note of the last change seen, so each call walks the chain for its
    // stamp; only the matrix inversion is saved.
    const std::uint64_t stamp = ChainStamp();
    if (cache.inverseStamp == stamp)
        return cache.inverse;
    cache.inverse = glm::inverse(LocalToWorld());
    cache.inverseStamp = stamp;
    return cache.inverse;
}

glm::vec3 Transform::Position() const {
    // Worked out under a parent as the parent's matrix applied to the local position, as ever,
    // and kept while nothing up the chain changes. Good at once while no transform of the
    // thread has changed since it was last found good: then this one has the same parent still
    // (a new parent, or none, is a change), so the parent need not be looked up.
    if (cache_ && cache_->positionStamp != 0 && cache_->positionSeen == lastChange_)
        return cache_->position;
    Transform* p = Parent();
    // A root's world position is its local one, so no cache is made for it.
    if (!p)
        return localPosition_;
    WorldCache& cache = Cache();
    cache.positionSeen = lastChange_;
    const std::uint64_t stamp = ChainStamp();
    if (cache.positionStamp != stamp) {
        cache.position = p->TransformPoint(localPosition_);
        cache.positionStamp = stamp;
    }
    return cache.position;
}

void Transform::SetPosition(const glm::vec3& world) {
    Transform* p = Parent();
    Store(localPosition_, p ? p->InverseTransformPoint(world) : world);
}

glm::quat Transform::Rotation() const {
    glm::quat q = localRotation_;
    for (Transform* p = Parent(); p; p = p->Parent())
        q = p->localRotation_ * q;
    return q;
}

void Transform::SetRotation(const glm::quat& world) {
    Transform* p = Parent();
    // World rotation is parent * local, so the local one is inverse(parent) * world. Normalizing
    // keeps rounding errors from building up over repeated sets.
    Store(localRotation_, glm::normalize(p ? glm::inverse(p->Rotation()) * world : world));
}

glm::vec3 Transform::EulerAngles() const {
    return ToEuler(Rotation());
}
void Transform::SetEulerAngles(const glm::vec3& d) {
    SetRotation(FromEuler(d));
}

// Multiplies the scales axis by axis and leaves rotations out, so under a turned parent with
// uneven scale it only approximates the true world scale.
glm::vec3 Transform::LossyScale() const {
    glm::vec3 s = localScale_;
    for (Transform* p = Parent(); p; p = p->Parent())
        s *= p->localScale_;
    return s;
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetForward(const glm::vec3& direction) {
    LookAt(Position() + direction);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocal() * glm::vec4(world, 1.0f));
}

// Rotation alone is applied: the length stays as given, whatever the scale and position.
// TransformPoint applies all three.
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    return Rotation() * local;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(Rotation()) * world;
}

void Transform::Translate(const glm::vec3& delta, Space space) {
    SetPosition(Position() + (space == Space::Self ? Rotation() * delta : delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
    glm::quat r = FromEuler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's. The first needs no parent, so it works on the local value directly.
    if (space == Space::Self) {
        Store(localRotation_, glm::normalize(localRotation_ * r));
    } else {
        glm::quat world = Rotation();
        SetRotation(r * world);
    }
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    if (glm::length(axis) < 1e-6f)
        return;
    glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // The offset from the point is turned, then the object's own rotation by the same amount.
    // Turning (0, 0, 1) by 90 degrees about +Y around the origin gives (1, 0, 0).
    SetPosition(point + r * (Position() - point));
    SetRotation(r * Rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 direction = target - Position();
    // A target at the transform's own position gives no direction, so the rotation is left as it
    // was. SetForward with a zero vector ends here too.
    if (glm::length(direction) < 1e-6f)
        return;
    glm::vec3 f = glm::normalize(direction);
    glm::vec3 u = glm::length(up) < 1e-6f ? glm::vec3(0, 1, 0) : glm::normalize(up);
    // Looking straight along the up axis leaves the roll free: take another up.
    if (std::abs(glm::dot(f, u)) > 0.9999f)
        u = std::abs(f.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    SetRotation(glm::quatLookAtLH(f, u));
}

}  // namespace mirewind::engine
