#include "platform/engine/physics/PhysicsSystem.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeInfo.h"
#include "platform/engine/World.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/QuickContact.h"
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
               (triggers_ == TriggerHits::Hit || !c->IsTrigger());
    }

  private:
    LayerMask mask_;
    TriggerHits triggers_;
};

// Up to this many changed colliders, a trigger that has not changed tests them one by one;
// past it (a crowd on the move), asking Bullet's tree for what is near is cheaper.
constexpr size_t kFewMoved = 64;
// Up to this many colliders in all, a trigger that has changed looks through every box rather
// than walk Bullet's tree for those near it.
constexpr size_t kFewColliders = 64;

// Whether two boxes meet, as Bullet's test of two boxes has it (a coordinate that is not a number
// keeps them meeting).
bool BoxesMeet(const glm::vec3& lowA, const glm::vec3& highA, const glm::vec3& lowB,
               const glm::vec3& highB) {
    return !(lowA.x > highB.x || highA.x < lowB.x || lowA.y > highB.y || highA.y < lowB.y ||
             lowA.z > highB.z || highA.z < lowB.z);
}

// A box that covers more grid cells than this is met against every trigger instead of filed.
constexpr double kGridMostCells = 64;
// A trigger's box over more cells than this is looked for through every box.
constexpr double kGridMostQueryCells = 512;

std::uint32_t GridBucket(std::int64_t x, std::int64_t y, std::int64_t z, std::uint32_t mask) {
    const auto h = static_cast<std::uint64_t>(x) * 0x9E3779B185EBCA87ull ^
                   static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                   static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull;
    return static_cast<std::uint32_t>((h ^ (h >> 29)) & mask);
}

// The cells a box covers along each axis, and how many in all (huge or not a number when the
// box is).
struct GridSpan {
    std::int64_t low[3];
    std::int64_t high[3];
    double cells;
};

GridSpan SpanOfGrid(const glm::vec3& low, const glm::vec3& high, float inverse) {
    GridSpan span{};
    span.cells = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double from = std::floor(static_cast<double>(low[axis]) * inverse);
        const double to = std::floor(static_cast<double>(high[axis]) * inverse);
        const double count = to - from + 1.0;
        if (!(count >= 1.0 && count < 1e6)) {
            span.cells = std::numeric_limits<double>::infinity();
            return span;
        }
        span.cells *= count;
        span.low[axis] = static_cast<std::int64_t>(from);
        span.high[axis] = static_cast<std::int64_t>(to);
    }
    return span;
}

bool Live(const Collider& c) {
    return !c.IsDestroyed() && c.InWorld();
}

// Up to this many colliders entering Bullet's world in one sync are inserted one by one. Bullet's
// insert walks down to the nearer child and takes the second when both are as near, so boxes at
// one place make a chain that every later insert walks to its end; a crowd (a scene's load) is
// put in loose and the tree is built afresh instead.
constexpr size_t kFewEntering = 64;

// A leaf of the broadphase's tree while it is built: its centre, and its place in the order
// that breaks ties.
struct DbvtBuildLeaf {
    btDbvtNode* node;
    btVector3 centre;
    size_t order;
};

// A coordinate that is not a number sorts after every other, so that the order stays strict.
btScalar DbvtSortKey(btScalar v) {
    return std::isnan(v) ? std::numeric_limits<btScalar>::infinity() : v;
}

// The subtree over [first, last): split at the median of the centres along the axis they
// spread most on, ties by order, so that its depth is the logarithm of its size whatever the
// boxes. Inner nodes are allocated as Bullet allocates its own, which frees them when a removal
// takes them out.
btDbvtNode* BuildDbvtRange(DbvtBuildLeaf* first, DbvtBuildLeaf* last, btDbvtNode* parent) {
    if (last - first == 1) {
        first->node->parent = parent;
        return first->node;
    }
    btVector3 low = first->centre;
    btVector3 high = low;
    for (const DbvtBuildLeaf* leaf = first; leaf != last; ++leaf) {
        low.setMin(leaf->centre);
        high.setMax(leaf->centre);
    }
    const int axis = (high - low).maxAxis();
    DbvtBuildLeaf* middle = first + (last - first) / 2;
    std::nth_element(first, middle, last, [axis](const DbvtBuildLeaf& a, const DbvtBuildLeaf& b) {
        const btScalar ka = DbvtSortKey(a.centre[axis]);
        const btScalar kb = DbvtSortKey(b.centre[axis]);
        return ka < kb || (ka == kb && a.order < b.order);
    });
    btDbvtNode* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    node->parent = parent;
    node->childs[0] = BuildDbvtRange(first, middle, node);
    node->childs[1] = BuildDbvtRange(middle, last, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
}

}  // namespace

// Collects what one trigger touches: the colliders that Bullet's contact tests report at a
// distance of 0 or less, and those the quick test finds touching.
struct PhysicsSystem::Touching : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::vector<const btCollisionObject*>* found = nullptr;

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (point.getDistance() > 0)
            return 0;
        Add(a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject());
        return 0;
    }
    void Add(const btCollisionObject* other) const {
        if (std::find(found->begin(), found->end(), other) == found->end())
            found->push_back(other);
    }
};

struct PhysicsSystem::Bullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    NoPairs noPairs;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // The nodes still to visit in a walk of the broadphase's trees, kept between walks so that
    // they allocate nothing.
    std::vector<const btDbvtNode*> walk;

    Bullet() {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&noPairs);
        // Nor need the trees look for new pairs whenever a box moves: that search waits for a
        // pair pass, which never comes.
        broadphase.m_deferedcollide = true;
        walk.reserve(64);
    }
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
        if (c->inBullet_) {
            bullet_->world.removeCollisionObject(c->object_.get());
            ColliderClock::Tick(c->Id());
        }
        c->inBullet_ = false;
        c->physics_ = nullptr;
    }
    for (Rigidbody* b : bodies_)
        b->physics_ = nullptr;
}

void PhysicsSystem::Add(Collider& c) {
    if (c.physics_ == this)
        return;
    c.physics_ = this;
    c.slot_ = colliders_.size();
    c.serial_ = nextSerial_++;
    c.built_ = false;
    c.reported_.clear();
    c.hearing_ = {};
    hearingStale_ = true;
    if (!c.object_) {
        c.object_ = std::make_unique<btCollisionObject>();
        c.object_->setUserPointer(&c);
    }
    colliders_.push_back(&c);
    boxes_.push_back(kNoBox);
}

void PhysicsSystem::Remove(Collider& c) {
    if (c.physics_ != this)
        return;
    if (c.inBullet_) {
        bullet_->world.removeCollisionObject(c.object_.get());
        ColliderClock::Tick(c.Id());
    }
    c.inBullet_ = false;
    c.physics_ = nullptr;
    removedSincePass_ = true;
    hearingStale_ = true;
    DropReported(c);
    colliders_[c.slot_] = colliders_.back();
    colliders_[c.slot_]->slot_ = c.slot_;
    colliders_.pop_back();
    boxes_[c.slot_] = boxes_.back();
    boxes_.pop_back();
    // Coming back later is a new overlap, even at the same place: it comes back with a new
    // serial, and its old pairs leave the counts as the triggers stop reporting them.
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

void PhysicsSystem::Sync(Collider& c, std::uint64_t stamp, const Collider::ShapeParams& params) {
    const Transform& t = c.gameObject().transform();
    ColliderClock::Tick(c.Id());
    if (c.changedAt_ != pass_) {
        c.changedAt_ = pass_;
        moved_.push_back(&c);
    }
    c.syncedStamp_ = stamp;
    const glm::vec3 scale = glm::abs(t.LossyScale());
    btCollisionWorld& world = bullet_->world;
    const bool rebuild = !c.built_ || !c.BuiltFrom(params) || scale != c.builtScale_;
    if (rebuild) {
        c.built_ = true;
        c.builtParams_ = params;
        c.builtComparable_ = params == params;
        c.builtScale_ = scale;
        glm::vec3 offset(0.0f);
        std::unique_ptr<btCollisionShape> shape = c.BuildShape(scale, offset);
        if (c.inBullet_)
            world.removeCollisionObject(c.object_.get());
        c.inBullet_ = false;
        boxes_[c.slot_] = kNoBox;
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
    btVector3 low, high;
    c.shape_->getAabb(pose, low, high);
    c.boundsLow_ = FromBullet(low);
    c.boundsHigh_ = FromBullet(high);
    ++c.boundsRevision_;
    if (c.inBullet_) {
        // As Bullet's updateSingleAabb has it, from the box just worked out: widened by the
        // contact threshold. It sends a huge box that is not static its own way.
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                  gContactBreakingThreshold);
        low -= threshold;
        high += threshold;
        if (c.object_->isStaticObject() || (high - low).length2() < btScalar(1e12))
            bullet_->broadphase.setAabb(c.object_->getBroadphaseHandle(), low, high,
                                        &bullet_->dispatcher);
        else
            world.updateSingleAabb(c.object_.get());
    } else {
        entering_.push_back(&c);
        return;
    }
    const btBroadphaseProxy* proxy = c.object_->getBroadphaseHandle();
    boxes_[c.slot_] = {FromBullet(proxy->m_aabbMin), FromBullet(proxy->m_aabbMax)};
    ++updates_;
}

void PhysicsSystem::EnterBullet() {
    btCollisionWorld& world = bullet_->world;
    btDbvt& tree = bullet_->broadphase.m_sets[0];
    const bool crowd = entering_.size() > kFewEntering;
    std::vector<btDbvtNode*> loose;
    for (Collider* c : entering_) {
        // With the tree set aside, Bullet's insert finds it empty and makes the new leaf a root
        // of its own, without a walk.
        btDbvtNode* root = tree.m_root;
        if (crowd)
            tree.m_root = nullptr;
        world.addCollisionObject(c->object_.get());
        c->inBullet_ = true;
        ColliderClock::Tick(c->Id());
        c->enteredPass_ = pass_;
        const btBroadphaseProxy* proxy = c->object_->getBroadphaseHandle();
        if (crowd) {
            loose.push_back(tree.m_root);
            tree.m_root = root;
        }
        boxes_[c->slot_] = {FromBullet(proxy->m_aabbMin), FromBullet(proxy->m_aabbMax)};
        ++updates_;
    }
    entering_.clear();
    if (crowd)
        RebuildTree(loose);
}

void PhysicsSystem::RebuildTree(const std::vector<btDbvtNode*>& added) {
    btDbvt& tree = bullet_->broadphase.m_sets[0];
    std::vector<DbvtBuildLeaf> leaves;
    leaves.reserve(static_cast<size_t>(tree.m_leaves));
    auto take = [&leaves](btDbvtNode* leaf) {
        leaves.push_back({leaf, leaf->volume.Center(), leaves.size()});
    };
    std::vector<btDbvtNode*> inner;
    if (tree.m_root)
        inner.push_back(tree.m_root);
    while (!inner.empty()) {
        btDbvtNode* node = inner.back();
        inner.pop_back();
        if (node->isleaf()) {
            take(node);
            continue;
        }
        inner.push_back(node->childs[1]);
        inner.push_back(node->childs[0]);
        btAlignedFree(node);
    }
    for (btDbvtNode* leaf : added)
        take(leaf);
    tree.m_root = leaves.empty()
                      ? nullptr
                      : BuildDbvtRange(leaves.data(), leaves.data() + leaves.size(), nullptr);
}

int PhysicsSystem::TreeDepth() const {
    const btDbvt* sets = bullet_->broadphase.m_sets;
    return std::max(btDbvt::maxdepth(sets[0].m_root), btDbvt::maxdepth(sets[1].m_root));
}

void PhysicsSystem::SyncTransforms() {
    // Most colliders stand still: the test that finds them as Bullet has them is kept short,
    // here, and the update apart.
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider& c = *colliders_[i];
        // Up the transforms' own chain, which holds the parents' transforms: no object is
        // visited for it.
        const Transform& pose = c.gameObject().transform();
        std::uint64_t stamp = pose.ChangeStamp();
        for (const Transform* p = pose.Parent(); p; p = p->Parent())
            stamp = std::max(stamp, p->ChangeStamp());
        const Collider::ShapeParams params = c.Params();
        if (!c.built_ || stamp != c.syncedStamp_ || !c.BuiltFrom(params))
            Sync(c, stamp, params);
    }
    if (!entering_.empty())
        EnterBullet();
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

const QuickShape* PhysicsSystem::QuickShapeOf(size_t at, Collider& collider) {
    if (quick_.size() < colliders_.size())
        quick_.resize(colliders_.size());
    QuickSlot& slot = quick_[at];
    if (slot.pass != quickPass_) {
        slot.pass = quickPass_;
        slot.known = DescribeQuickShape(*collider.object_, slot.shape);
    }
    return slot.known ? &slot.shape : nullptr;
}

void PhysicsSystem::TestPair(Collider& trigger, Collider& other, size_t otherSlot,
                             Touching& touching) {
    const QuickShape* first = QuickShapeOf(trigger.slot_, trigger);
    const QuickShape* second = first ? QuickShapeOf(otherSlot, other) : nullptr;
    switch (second ? TestQuickContact(*first, *second) : QuickContact::Unsure) {
        case QuickContact::Touching:
            touching.Add(other.object_.get());
            return;
        case QuickContact::Apart:
            return;
        case QuickContact::Unsure:
            bullet_->world.contactPairTest(trigger.object_.get(), other.object_.get(), touching);
            return;
    }
}

void PhysicsSystem::TouchAll(Collider& trigger, std::uint64_t testedAt, Touching& touching) {
    // The colliders whose boxes meet the trigger's (those Bullet's own contact test of the
    // trigger would look at) are each taken in turn.
    // `owner` and `slot` are the other's object and place, which the grid keeps beside its box:
    // a crowd's pairs are mostly told apart without reading the collider itself.
    auto take = [&](Collider* other, const GameObject* owner, size_t slot) {
        // The object's own colliders would only be dropped afterwards; leaving them out here
        // spares their test, and a character's body always fills its own trigger.
        if (owner == &trigger.gameObject())
            return;
        // A collider that has not changed since the trigger's last test, while the trigger has
        // not either, touches it as it did then: the contact test is a function of the two
        // shapes and places alone.
        if (testedAt != 0 && other->changedAt_ <= testedAt) {
            const auto& before = trigger.touched_;
            if (std::find(before.begin(), before.end(), other->object_.get()) != before.end())
                touching.Add(other->object_.get());
            return;
        }
        TestPair(trigger, *other, slot, touching);
    };
    auto takeCollider = [&](Collider* other) {
        if (other && other != &trigger)
            take(other, &other->gameObject(), other->slot_);
    };
    const glm::vec3& low = trigger.boundsLow_;
    const glm::vec3& high = trigger.boundsHigh_;
    if (colliders_.size() <= kFewColliders) {
        // Their boxes as Bullet keeps them (widened by the contact threshold): any shape that
        // touches the trigger has a box that meets the trigger's.
        for (size_t i = 0; i < boxes_.size(); ++i)
            if (BoxesMeet(low, high, boxes_[i].low, boxes_[i].high) && colliders_[i]->inBullet_)
                takeCollider(colliders_[i]);
        return;
    }
    if (gridOn_ && !gridBuilt_) {
        BuildGrid();
        gridBuilt_ = true;
    }
    if (gridOn_ && GridQuery(low, high, [&](const GridEntry& e) {
            if (e.collider != &trigger)
                take(e.collider, e.owner, e.slot);
        }))
        return;
    if (gridOn_) {
        for (size_t i = 0; i < boxes_.size(); ++i)
            if (BoxesMeet(low, high, boxes_[i].low, boxes_[i].high) && colliders_[i]->inBullet_)
                takeCollider(colliders_[i]);
        return;
    }
    const btDbvtVolume bounds = btDbvtVolume::FromMM(ToBullet(low), ToBullet(high));
    std::vector<const btDbvtNode*>& walk = bullet_->walk;
    for (const btDbvt& tree : bullet_->broadphase.m_sets) {
        if (!tree.m_root)
            continue;
        walk.push_back(tree.m_root);
        while (!walk.empty()) {
            const btDbvtNode* node = walk.back();
            walk.pop_back();
            if (!Intersect(node->volume, bounds))
                continue;
            if (node->isinternal()) {
                walk.push_back(node->childs[0]);
                walk.push_back(node->childs[1]);
            } else {
                takeCollider(ColliderOf(static_cast<const btBroadphaseProxy*>(node->data)));
            }
        }
    }
}

void PhysicsSystem::TouchAgain(Collider& trigger, Touching& touching) {
    for (const btCollisionObject* object : trigger.touched_)
        if (ColliderOf(object)->changedAt_ <= trigger.testedAt_)
            touching.found->push_back(object);
    // The changed colliders whose box meets the trigger's are tested one by one: no pair that
    // touches can be missed, since touching shapes have meeting boxes.
    if (movedBoxes_.empty() ||
        !BoxesMeet(trigger.boundsLow_, trigger.boundsHigh_, movedLow_, movedHigh_))
        return;
    for (const MovedBox& box : movedBoxes_) {
        Collider* other = box.collider;
        if (!BoxesMeet(trigger.boundsLow_, trigger.boundsHigh_, box.low, box.high) ||
            other == &trigger || &other->gameObject() == &trigger.gameObject() ||
            !Collider::Heard(trigger.hearing_, other->hearing_))
            continue;
        TestPair(trigger, *other, other->slot_, touching);
    }
}

void PhysicsSystem::BuildGrid() {
    // Cells twice the middle size of a box: most boxes cover a few, most cells hold a few.
    gridExtents_.clear();
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const glm::vec3 size = boxes_[i].high - boxes_[i].low;
        const float extent = std::max(size.x, std::max(size.y, size.z));
        if (colliders_[i]->inBullet_ && std::isfinite(extent))
            gridExtents_.push_back(extent);
    }
    float cell = 1.0f;
    if (!gridExtents_.empty()) {
        auto middle = gridExtents_.begin() + static_cast<std::ptrdiff_t>(gridExtents_.size() / 2);
        std::nth_element(gridExtents_.begin(), middle, gridExtents_.end());
        cell = std::max(*middle * 2.0f, 1e-2f);
    }
    gridInverse_ = 1.0f / cell;
    gridLarge_.clear();
    gridCells_.clear();
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (!colliders_[i]->inBullet_)
            continue;
        const Box& box = boxes_[i];
        const auto slot = static_cast<std::uint32_t>(i);
        const GridSpan span = SpanOfGrid(box.low, box.high, gridInverse_);
        if (!(span.cells <= kGridMostCells)) {
            gridLarge_.push_back(
                {box.low, box.high, slot, colliders_[i], &colliders_[i]->gameObject()});
            continue;
        }
        for (std::int64_t x = span.low[0]; x <= span.high[0]; ++x)
            for (std::int64_t y = span.low[1]; y <= span.high[1]; ++y)
                for (std::int64_t z = span.low[2]; z <= span.high[2]; ++z)
                    gridCells_.push_back({GridBucket(x, y, z, 0xFFFFFFFFu), slot});
    }
    std::uint32_t buckets = 16;
    while (buckets < gridCells_.size() * 2)
        buckets *= 2;
    gridMask_ = buckets - 1;
    // Filed by bucket with a counting sort: the hash was made with no mask, the bucket is its
    // low bits.
    gridStart_.assign(buckets + 1, 0);
    for (auto& [bucket, slot] : gridCells_) {
        bucket &= gridMask_;
        ++gridStart_[bucket + 1];
    }
    for (std::uint32_t b = 0; b < buckets; ++b)
        gridStart_[b + 1] += gridStart_[b];
    gridEntries_.resize(gridCells_.size());
    for (const auto& [bucket, slot] : gridCells_)
        gridEntries_[gridStart_[bucket]++] = {boxes_[slot].low, boxes_[slot].high, slot,
                                              colliders_[slot], &colliders_[slot]->gameObject()};
    // Each start moved to the next bucket's: shifted back.
    for (std::uint32_t b = buckets; b > 0; --b)
        gridStart_[b] = gridStart_[b - 1];
    gridStart_[0] = 0;
    gridSeen_.assign(boxes_.size(), 0);
    gridQuery_ = 0;
}

template <class Take>
bool PhysicsSystem::GridQuery(const glm::vec3& low, const glm::vec3& high, Take&& take) {
    const GridSpan span = SpanOfGrid(low, high, gridInverse_);
    if (!(span.cells <= kGridMostQueryCells))
        return false;
    const std::uint32_t query = ++gridQuery_;
    for (const GridEntry& e : gridLarge_)
        if (BoxesMeet(low, high, e.low, e.high))
            take(e);
    for (std::int64_t x = span.low[0]; x <= span.high[0]; ++x)
        for (std::int64_t y = span.low[1]; y <= span.high[1]; ++y)
            for (std::int64_t z = span.low[2]; z <= span.high[2]; ++z) {
                const std::uint32_t bucket = GridBucket(x, y, z, gridMask_);
                for (std::uint32_t k = gridStart_[bucket]; k < gridStart_[bucket + 1]; ++k) {
                    const GridEntry& e = gridEntries_[k];
                    if (gridSeen_[e.slot] == query)
                        continue;
                    gridSeen_[e.slot] = query;
                    if (BoxesMeet(low, high, e.low, e.high))
                        take(e);
                }
            }
    return true;
}

void PhysicsSystem::GatherMovedBoxes() {
    movedBoxes_.clear();
    movedLow_ = glm::vec3(std::numeric_limits<float>::infinity());
    movedHigh_ = -movedLow_;
    for (Collider* c : movedNow_) {
        const btBroadphaseProxy* proxy = c->inBullet_ ? c->object_->getBroadphaseHandle() : nullptr;
        if (!proxy)
            continue;
        const MovedBox box{FromBullet(proxy->m_aabbMin), FromBullet(proxy->m_aabbMax), c};
        movedBoxes_.push_back(box);
        if (!std::isfinite(box.low.x + box.low.y + box.low.z + box.high.x + box.high.y +
                           box.high.z)) {
            // A box Bullet cannot place meets everything, as far as its test goes.
            movedLow_ = glm::vec3(-std::numeric_limits<float>::infinity());
            movedHigh_ = -movedLow_;
        }
        movedLow_ = glm::min(movedLow_, box.low);
        movedHigh_ = glm::max(movedHigh_, box.high);
    }
}

std::uint64_t PhysicsSystem::HearTagBit(const std::string& tag, bool add) {
    for (size_t i = 0; i < hearTags_.size(); ++i)
        if (hearTags_[i] == tag)
            return std::uint64_t{1} << i;
    if (!add || hearTags_.size() == kMostHeardTags)
        return 0;
    hearTags_.push_back(tag);
    return std::uint64_t{1} << (hearTags_.size() - 1);
}

bool PhysicsSystem::GatherHearers(std::uint64_t pass) {
    const std::uint64_t revision = runtime_.GetWorld().ObjectsRevision();
    if (!hearingStale_ && revision == hearingRevision_ &&
        std::all_of(heardTagFields_.begin(), heardTagFields_.end(),
                    [](const HeardTagField& f) { return *f.field == f.value; }))
        return false;
    hearingStale_ = false;
    hearingRevision_ = revision;
    heardTagFields_.clear();
    hearAll_.clear();
    for (size_t bit = 0; bit < kMostHeardTags; ++bit)
        if (hearBitsUsed_ & (std::uint64_t{1} << bit)) {
            taggedWith_[bit].clear();
            hearersOf_[bit].clear();
        }
    std::uint64_t heard = 0;
    for (Collider* c : colliders_) {
        c->hearingBefore_ = c->hearing_;
        Collider::Hearing& h = c->hearing_;
        h = {};
        for (const auto& component : c->gameObject().Components()) {
            const std::string* tag = nullptr;
            switch (component->Type().TriggerHeard(*component, tag)) {
                case TypeInfo::TriggerHearing::None:
                    break;
                case TypeInfo::TriggerHearing::Tagged:
                    heardTagFields_.push_back({tag, *tag});
                    if (const std::uint64_t bit = HearTagBit(*tag, true)) {
                        h.hears |= bit;
                        break;
                    }
                    h.all = true;
                    break;
                case TypeInfo::TriggerHearing::Any:
                    h.all = true;
                    break;
            }
        }
        heard |= h.hears;
        if (h.all)
            hearAll_.push_back(c);
    }
    hearBitsUsed_ = heard;
    bool changed = false;
    for (Collider* c : colliders_) {
        Collider::Hearing& h = c->hearing_;
        if (heard != 0) {
            h.tag = HearTagBit(c->gameObject().Tag(), false) & heard;
            for (std::uint64_t bits = h.hears; bits != 0; bits &= bits - 1)
                hearersOf_[static_cast<size_t>(std::countr_zero(bits))].push_back(c);
            if (h.tag != 0)
                taggedWith_[static_cast<size_t>(std::countr_zero(h.tag))].push_back(c);
        }
        // A collider new to Bullet's world this pass has no pairs to leave out.
        changed = changed || (c->inBullet_ && c->enteredPass_ < pass && h != c->hearingBefore_);
    }
    return changed;
}

void PhysicsSystem::TouchHeard(Collider& trigger, Touching& touching) {
    const std::uint64_t mark = ++candidateMark_;
    auto take = [&](Collider* other) {
        if (other->candidateMark_ == mark || other == &trigger)
            return;
        other->candidateMark_ = mark;
        if (&other->gameObject() == &trigger.gameObject() || !other->inBullet_)
            return;
        const Box& box = boxes_[other->slot_];
        if (BoxesMeet(trigger.boundsLow_, trigger.boundsHigh_, box.low, box.high))
            TestPair(trigger, *other, other->slot_, touching);
    };
    for (Collider* other : hearAll_)
        take(other);
    const Collider::Hearing& h = trigger.hearing_;
    for (std::uint64_t bits = h.hears; bits != 0; bits &= bits - 1)
        for (Collider* other : taggedWith_[static_cast<size_t>(std::countr_zero(bits))])
            take(other);
    if (h.tag != 0)
        for (Collider* other : hearersOf_[static_cast<size_t>(std::countr_zero(h.tag))])
            take(other);
}

void PhysicsSystem::DropReported(Collider& trigger) {
    dropped_.insert(dropped_.end(), trigger.reported_.begin(), trigger.reported_.end());
    trigger.reported_.clear();
}

void PhysicsSystem::ReportTriggers() {
    // Each trigger's pairs are compared with those it reported at the last pass; only where
    // they differ do the counts of overlaps_ change. The vectors are kept from step to step, so
    // that a steady step allocates nothing.
    added_.clear();
    const std::uint64_t pass = pass_++;
    // Changes from here on (in the handlers below) belong to the next pass.
    movedNow_.swap(moved_);
    moved_.clear();
    const bool removed = removedSincePass_;
    removedSincePass_ = false;
    const bool few = movedNow_.size() <= kFewMoved;
    if (!removed && few)
        GatherMovedBoxes();
    // A crowd on the move sends every trigger to TouchAll: one grid for the whole pass is
    // cheaper than a walk of Bullet's tree for each.
    gridOn_ = (removed || !few) && colliders_.size() > kFewColliders;
    // Shapes described in an earlier pass, or before a handler moved something, are stale.
    ++quickPass_;
    gridBuilt_ = false;
    // When who hears what has changed, what a trigger touched may leave out a pair heard now.
    const bool hearingChanged = GatherHearers(pass);
    // Looking for the body of each collider walks up its parents; mostly there is none at all.
    const bool anyBodies = Rigidbody::Instances() > 0;
    Touching touching;
    touching.found = &found_;
    const auto byKey = [](const Seen& x, const Seen& y) { return x.key < y.key; };
    for (Collider* c : colliders_) {
        if (!c->IsTrigger() || !c->inBullet_) {
            if (!c->reported_.empty())
                DropReported(*c);
            continue;
        }
        touching.self = c->object_.get();
        found_.clear();
        // Only overlaps some hook hears are followed, and what a trigger touched holds those
        // alone. The trigger's last test, or 0 to test every pair.
        const std::uint64_t testedAt =
            hearingChanged || c->changedAt_ > c->testedAt_ ? 0 : c->testedAt_;
        if (!removed && few && testedAt != 0 && c->testedAt_ + 1 == pass)
            TouchAgain(*c, touching);
        else if (!c->hearing_.all)
            TouchHeard(*c, touching);
        else
            TouchAll(*c, testedAt, touching);
        c->testedAt_ = pass;
        Rigidbody* body = found_.empty() || !anyBodies ? nullptr : c->AttachedRigidbody();
        pairs_.clear();
        for (const btCollisionObject* object : found_) {
            Collider* other = ColliderOf(object);
            // The parts of one object or of one body do not set each other off.
            if (!other || &other->gameObject() == &c->gameObject())
                continue;
            if (body && body == other->AttachedRigidbody())
                continue;
            // The trigger hears first; of two triggers, the one that joined first. Two
            // triggers find their pair from both sides and name the same first.
            Collider* first = other->IsTrigger() && other->serial_ < c->serial_ ? other : c;
            Collider* second = first == c ? other : c;
            pairs_.push_back({std::minmax(c->serial_, other->serial_), first, second});
        }
        // Mostly it touches what it touched.
        if (found_ != c->touched_)
            c->touched_.assign(found_.begin(), found_.end());
        if (std::equal(pairs_.begin(), pairs_.end(), c->reported_.begin(), c->reported_.end(),
                       [](const Seen& now, const Key& then) { return now.key == then; }))
            continue;
        // Its pairs changed: what is new to it is counted, what it no longer reports dropped.
        pairsSorted_.assign(pairs_.begin(), pairs_.end());
        std::sort(pairsSorted_.begin(), pairsSorted_.end(), byKey);
        reportedSorted_.assign(c->reported_.begin(), c->reported_.end());
        std::sort(reportedSorted_.begin(), reportedSorted_.end());
        auto then = reportedSorted_.begin();
        for (const Seen& now : pairsSorted_) {
            while (then != reportedSorted_.end() && *then < now.key)
                dropped_.push_back(*then++);
            if (then != reportedSorted_.end() && *then == now.key)
                ++then;
            else
                added_.push_back(now);
        }
        dropped_.insert(dropped_.end(), then, reportedSorted_.end());
        c->reported_.clear();
        for (const Seen& now : pairs_)
            c->reported_.push_back(now.key);
    }
    // A pair is new when no trigger reported it at the last pass; new pairs are told in the
    // order of their serials, whichever trigger found them. A pair of two colliders that were
    // both there at the last pass, where no hook heard of them (a tag given, a listener added,
    // a hook's tag changed), went unfollowed and may have touched then: it is taken as touching
    // since before, as a pair followed all along would be, and so not told.
    fresh_.clear();
    for (const Seen& s : added_)
        if (overlaps_[s.key]++ == 0 &&
            !(hearingChanged && s.first->enteredPass_ < pass && s.second->enteredPass_ < pass &&
              !Collider::Heard(s.first->hearingBefore_, s.second->hearingBefore_)))
            fresh_.push_back(s);
    for (const Key& key : dropped_) {
        auto it = overlaps_.find(key);
        if (it != overlaps_.end() && --it->second == 0)
            overlaps_.erase(it);
    }
    dropped_.clear();
    if (fresh_.empty())
        return;
    std::sort(fresh_.begin(), fresh_.end(), byKey);
    struct Fresh {
        std::shared_ptr<Collider> a, b;
    };
    std::vector<Fresh> fresh;
    fresh.reserve(fresh_.size());
    for (const Seen& s : fresh_)
        fresh.push_back({std::static_pointer_cast<Collider>(s.first->shared_from_this()),
                         std::static_pointer_cast<Collider>(s.second->shared_from_this())});

    // Handlers may disable or destroy either side, or anything else: every call checks that
    // both colliders are still there.
    auto deliver = [](Collider& to, Collider& other) {
        const std::vector<std::shared_ptr<Component>> receivers = to.gameObject().Components();
        for (const auto& receiver : receivers) {
            if (!Live(to) || !Live(other))
                return;
            if (receiver->IsActiveAndEnabled())
                World::Guard(*receiver, "trigger-entered",
                             [&] { receiver->OnTriggerEntered(other); });
        }
    };
    for (const Fresh& f : fresh) {
        deliver(*f.a, *f.b);
        deliver(*f.b, *f.a);
    }
}

}  // namespace mirewind::engine
