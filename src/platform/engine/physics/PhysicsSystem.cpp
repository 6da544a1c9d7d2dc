#include "platform/engine/physics/PhysicsSystem.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/Rigidbody.h"

namespace mirewind::engine {

namespace {

// Overlaps are asked of Bullet per trigger, so its pair cache would only gather pairs that
// nobody reads.
struct NoPairs : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy*, btBroadphaseProxy*) const override {
        return false;
    }
};

Collider* ColliderOf(const btCollisionObject* object) {
    return object ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}

Collider* ColliderOf(const btBroadphaseProxy* proxy) {
    return ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

btVector3 ToBullet(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}

glm::vec3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

struct NearestHit : btCollisionWorld::ClosestRayResultCallback {
    NearestHit(const btVector3& from, const btVector3& to, LayerMask mask, TriggerHits triggers)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers) {
        // The faster default leaves normals of round shapes a little off.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Collider* c = ColliderOf(proxy);
        return c && mask_.Contains(c->gameObject().Layer()) &&
               (triggers_ == TriggerHits::Hit || !c->isTrigger);
    }

  private:
    LayerMask mask_;
    TriggerHits triggers_;
};

// Up to this many changed colliders, a trigger that has not changed tests them one by one;
// past it (a crowd on the move), asking Bullet's tree for what is near is cheaper.
constexpr size_t kFewMoved = 64;

bool Live(const Collider& c) {
    return !c.IsDestroyed() && c.InWorld();
}

}  // namespace

// Every collider of another object that touches or overlaps one collider. The object's own
// colliders would only be dropped afterwards; leaving them out here spares their contact
// test, and a character's body always fills its own trigger. A collider that has not changed
// since the trigger's last test, while the trigger has not either, touches it as it did then:
// Bullet's contact test is a function of the two shapes and places alone.
struct PhysicsSystem::Touching : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    const GameObject* owner = nullptr;
    // The trigger's last test, or 0 to test every pair.
    std::uint64_t testedAt = 0;
    const std::vector<const btCollisionObject*>* before = nullptr;
    mutable std::vector<const btCollisionObject*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == self)
            return false;
        const Collider* c = ColliderOf(proxy);
        if (!c || &c->gameObject() == owner)
            return false;
        if (c->changedAt_ > testedAt)
            return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (std::find(before->begin(), before->end(), object) != before->end())
            Add(object);
        return false;
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (point.getDistance() > 0)
            return 0;
        Add(a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject());
        return 0;
    }

  private:
    void Add(const btCollisionObject* other) const {
        if (std::find(found.begin(), found.end(), other) == found.end())
            found.push_back(other);
    }
};

struct PhysicsSystem::Bullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    NoPairs noPairs;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};

    Bullet() { broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&noPairs); }
};

PhysicsSystem::PhysicsSystem(Runtime& runtime)
    : runtime_(runtime), bullet_(std::make_unique<Bullet>()) {
    system_ = runtime_.AddSystem(
        Runtime::Phase::FixedStep, [this] { Step(runtime_.GetTime().FixedDeltaTime()); },
        FrameProfile::Physics);
}

// The world outlives its services: colliders and bodies still in it are let go, so that
// their own teardown later finds nothing to undo.
PhysicsSystem::~PhysicsSystem() {
    runtime_.RemoveSystem(system_);
    for (Collider* c : colliders_) {
        if (c->inBullet_)
            bullet_->world.removeCollisionObject(c->object_.get());
        c->inBullet_ = false;
        c->physics_ = nullptr;
    }
    for (Rigidbody* b : bodies_)
        b->physics_ = nullptr;
}

PhysicsSystem& PhysicsSystem::Get() {
    return Runtime::Current().Service<PhysicsSystem>();
}

void PhysicsSystem::Add(Collider& c) {
    if (c.physics_ == this)
        return;
    c.physics_ = this;
    c.slot_ = colliders_.size();
    c.serial_ = nextSerial_++;
    c.built_ = false;
    if (!c.object_) {
        c.object_ = std::make_unique<btCollisionObject>();
        c.object_->setUserPointer(&c);
    }
    colliders_.push_back(&c);
}

void PhysicsSystem::Remove(Collider& c) {
    if (c.physics_ != this)
        return;
    if (c.inBullet_)
        bullet_->world.removeCollisionObject(c.object_.get());
    c.inBullet_ = false;
    c.physics_ = nullptr;
    removedSincePass_ = true;
    colliders_[c.slot_] = colliders_.back();
    colliders_[c.slot_]->slot_ = c.slot_;
    colliders_.pop_back();
    // Coming back later is a new overlap, even at the same place.
    std::erase_if(overlaps_, [&](const auto& key) {
        return key.first == c.serial_ || key.second == c.serial_;
    });
}

void PhysicsSystem::Add(Rigidbody& body) {
    if (body.physics_ == this)
        return;
    body.physics_ = this;
    body.slot_ = bodies_.size();
    bodies_.push_back(&body);
}

void PhysicsSystem::Remove(Rigidbody& body) {
    if (body.physics_ != this)
        return;
    body.physics_ = nullptr;
    bodies_[body.slot_] = bodies_.back();
    bodies_[body.slot_]->slot_ = body.slot_;
    bodies_.pop_back();
}

void PhysicsSystem::Sync(Collider& c) {
    const Transform& t = c.transform();
    std::uint64_t stamp = 0;
    for (const Transform* p = &t; p; p = p->Parent())
        stamp = std::max(stamp, p->ChangeStamp());
    const Collider::ShapeParams params = c.Params();
    if (c.built_ && stamp == c.syncedStamp_ && params == c.builtParams_)
        return;
    if (c.changedAt_ != pass_) {
        c.changedAt_ = pass_;
        moved_.push_back(&c);
    }
    c.syncedStamp_ = stamp;
    const glm::vec3 scale = glm::abs(t.LossyScale());
    btCollisionWorld& world = bullet_->world;
    const bool rebuild = !c.built_ || params != c.builtParams_ || scale != c.builtScale_;
    if (rebuild) {
        c.built_ = true;
        c.builtParams_ = params;
        c.builtScale_ = scale;
        glm::vec3 offset(0.0f);
        std::unique_ptr<btCollisionShape> shape = c.BuildShape(scale, offset);
        if (c.inBullet_)
            world.removeCollisionObject(c.object_.get());
        c.inBullet_ = false;
        c.object_->setCollisionShape(shape.get());
        c.shape_ = std::move(shape);
        c.offset_ = offset;
    }
    // Fields that make no shape keep the collider out of Bullet until they are mended.
    if (!c.shape_)
        return;
    const glm::quat rotation = t.Rotation();
    btTransform pose;
    pose.setOrigin(ToBullet(t.Position() + rotation * c.offset_));
    pose.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    c.object_->setWorldTransform(pose);
    if (c.inBullet_) {
        world.updateSingleAabb(c.object_.get());
    } else {
        world.addCollisionObject(c.object_.get());
        c.inBullet_ = true;
    }
    ++updates_;
}

void PhysicsSystem::SyncTransforms() {
    for (size_t i = 0; i < colliders_.size(); ++i)
        Sync(*colliders_[i]);
}

std::optional<RaycastHit> PhysicsSystem::Raycast(const glm::vec3& origin,
                                                 const glm::vec3& direction, float maxDistance,
                                                 LayerMask mask, TriggerHits triggers) {
    const float length = glm::length(direction);
    if (!(length > 1e-12f) || !std::isfinite(length) || !(maxDistance > 0.0f) ||
        !std::isfinite(origin.x + origin.y + origin.z))
        return std::nullopt;
    SyncTransforms();
    const glm::vec3 along = direction / length;
    // A ray without a limit ends past the farthest corner of everything there is, so that
    // Bullet's fraction of its length stays precise.
    btVector3 low, high;
    bullet_->broadphase.getBroadphaseAabb(low, high);
    float reach = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        glm::vec3 p((corner & 1) ? high.x() : low.x(), (corner & 2) ? high.y() : low.y(),
                    (corner & 4) ? high.z() : low.z());
        reach = std::max(reach, glm::length(p - origin));
    }
    const float limit = std::min(maxDistance, reach + 1.0f);
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + along * limit);
    NearestHit result(from, to, mask, triggers);
    bullet_->world.rayTest(from, to, result);
    if (!result.hasHit())
        return std::nullopt;
    RaycastHit hit;
    hit.distance = result.m_closestHitFraction * limit;
    hit.point = origin + along * hit.distance;
    glm::vec3 normal = FromBullet(result.m_hitNormalWorld);
    hit.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
    hit.collider = Ref<Collider>(ColliderOf(result.m_collisionObject));
    return hit;
}

void PhysicsSystem::Step(float dt) {
    SyncTransforms();
    // Without bodies nothing moves between the two.
    if (!bodies_.empty()) {
        for (size_t i = 0; i < bodies_.size(); ++i)
            bodies_[i]->Integrate(dt, gravity);
        SyncTransforms();
    }
    ReportTriggers();
}

void PhysicsSystem::TouchAgain(Collider& trigger, Touching& touching) {
    for (const btCollisionObject* object : trigger.touched_)
        if (ColliderOf(object)->changedAt_ <= trigger.testedAt_)
            touching.found.push_back(object);
    if (movedNow_.empty())
        return;
    // The changed colliders whose box (widened by the contact threshold, as Bullet keeps it)
    // meets the trigger's are tested one by one, by the same narrow phase Bullet's contact test
    // runs: no pair that touches can be missed, since touching shapes have meeting boxes.
    btVector3 low, high;
    trigger.object_->getCollisionShape()->getAabb(trigger.object_->getWorldTransform(), low, high);
    for (Collider* other : movedNow_) {
        if (other == &trigger || !other->inBullet_ || &other->gameObject() == touching.owner)
            continue;
        const btBroadphaseProxy* proxy = other->object_->getBroadphaseHandle();
        if (!proxy || !TestAabbAgainstAabb2(low, high, proxy->m_aabbMin, proxy->m_aabbMax))
            continue;
        bullet_->world.contactPairTest(trigger.object_.get(), other->object_.get(), touching);
    }
}

void PhysicsSystem::ReportTriggers() {
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    struct Fresh {
        std::shared_ptr<Collider> a, b;
    };
    struct Seen {
        Key key;
        Collider* first;
        Collider* second;
    };
    // A crowd of triggers overlaps in many pairs at once: the pairs are gathered in a flat
    // vector and sorted once, then walked beside the last step's sorted pairs.
    std::vector<Seen> seen;
    seen.reserve(overlaps_.size());
    const std::uint64_t pass = pass_++;
    // Changes from here on (in the handlers below) belong to the next pass.
    movedNow_.swap(moved_);
    moved_.clear();
    const bool removed = removedSincePass_;
    removedSincePass_ = false;
    // Looking for the body of each collider walks up its parents; mostly there is none at all.
    const bool anyBodies = Rigidbody::Instances() > 0;
    Touching touching;
    for (Collider* c : colliders_) {
        if (!c->isTrigger || !c->inBullet_)
            continue;
        touching.self = c->object_.get();
        touching.owner = &c->gameObject();
        touching.testedAt = c->changedAt_ > c->testedAt_ ? 0 : c->testedAt_;
        touching.before = &c->touched_;
        touching.found.clear();
        if (!removed && touching.testedAt != 0 && c->testedAt_ + 1 == pass &&
            movedNow_.size() <= kFewMoved)
            TouchAgain(*c, touching);
        else
            bullet_->world.contactTest(c->object_.get(), touching);
        c->testedAt_ = pass;
        Rigidbody* body = touching.found.empty() || !anyBodies ? nullptr : c->AttachedRigidbody();
        for (const btCollisionObject* object : touching.found) {
            Collider* other = ColliderOf(object);
            // The parts of one object or of one body do not set each other off.
            if (!other || &other->gameObject() == &c->gameObject())
                continue;
            if (body && body == other->AttachedRigidbody())
                continue;
            // The trigger hears first; of two triggers, the one that joined first. Two
            // triggers find their pair from both sides and name the same first.
            Collider* first = other->isTrigger && other->serial_ < c->serial_ ? other : c;
            Collider* second = first == c ? other : c;
            seen.push_back({std::minmax(c->serial_, other->serial_), first, second});
        }
        c->touched_.swap(touching.found);
    }
    std::sort(seen.begin(), seen.end(), [](const Seen& x, const Seen& y) { return x.key < y.key; });
    std::vector<Key> now;
    now.reserve(seen.size());
    std::vector<Fresh> fresh;
    auto before = overlaps_.begin();
    for (const Seen& s : seen) {
        if (!now.empty() && now.back() == s.key)
            continue;
        now.push_back(s.key);
        while (before != overlaps_.end() && *before < s.key)
            ++before;
        if (before != overlaps_.end() && *before == s.key)
            continue;
        fresh.push_back({std::static_pointer_cast<Collider>(s.first->shared_from_this()),
                         std::static_pointer_cast<Collider>(s.second->shared_from_this())});
    }
    overlaps_ = std::move(now);

    // Handlers may disable or destroy either side, or anything else: every call checks that
    // both colliders are still there.
    auto deliver = [](Collider& to, Collider& other) {
        const std::vector<std::shared_ptr<Component>> receivers = to.gameObject().Components();
        for (const auto& receiver : receivers) {
            if (!Live(to) || !Live(other))
                return;
            if (receiver->IsActiveAndEnabled())
                receiver->OnTriggerEntered(other);
        }
    };
    for (const Fresh& f : fresh) {
        deliver(*f.a, *f.b);
        deliver(*f.b, *f.a);
    }
}

}  // namespace mirewind::engine
