#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/LayerMask.h"
#include "platform/engine/physics/QuickContact.h"
#include "platform/engine/physics/RaycastHit.h"

class btCollisionObject;
struct btDbvtNode;

namespace mirewind::engine {

class Collider;
class GameObject;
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
    // How many overlaps with a trigger were followed at the last step: only those some trigger
    // hook can hear of; for tests and benchmarks of what a step keeps.
    size_t FollowedOverlaps() const { return overlaps_.size(); }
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
    void TestPair(Collider& trigger, Collider& other, size_t otherSlot, Touching& touching);
    // What a trigger touches among every collider whose box meets its own; those that have not
    // changed since `testedAt` (when it is not 0) touch it as they did then.
    void TouchAll(Collider& trigger, std::uint64_t testedAt, Touching& touching);
    // What a trigger that has not changed since the last pass touches now: what it touched then,
    // less what has changed since, plus whatever of that it touches now.
    void TouchAgain(Collider& trigger, Touching& touching);
    // Fills movedBoxes_ from movedNow_, for TouchAgain.
    void GatherMovedBoxes();
    // Works out who hears of each collider's overlaps (Collider::Hearing) and files the
    // colliders by the tags heard, when anything it depends on may have changed since the last
    // time: answers whether the hearing of a collider that was in Bullet's world before the pass
    // `pass` did change.
    bool GatherHearers(std::uint64_t pass);
    // The bit of `tag` among the tags hooks hear, given one when `add` and there is room; 0 when
    // it has none.
    std::uint64_t HearTagBit(const std::string& tag, bool add);
    // What a trigger whose own object's hooks do not hear every collider touches, among the
    // colliders an overlap with it could be heard by: no hook would hear of any other.
    void TouchHeard(Collider& trigger, Touching& touching);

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
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return static_cast<size_t>((key.first * 0x9E3779B97F4A7C15ull) ^ key.second);
        }
    };
    // The pairs of colliders (by serial, smaller first) that overlapped at the last pass, each
    // with the number of triggers that reported it (one, or two when both sides are triggers).
    // A pass changes only the counts of the triggers whose pairs changed, so its cost follows
    // the changes, not the number of pairs.
    std::unordered_map<Key, std::uint32_t, KeyHash> overlaps_;
    // Pairs reported at the last pass by triggers that have left since, or that no longer
    // report them: taken off the counts after this pass's new pairs are counted, so that a pair
    // one trigger drops while another takes it up stays without a new entry.
    std::vector<Key> dropped_;
    // Working space of a trigger pass, kept so that a steady pass allocates nothing: what one
    // trigger touches, its pairs, the same sorted and its last pairs sorted (when they differ),
    // the pairs new to a trigger, and those new to every trigger.
    std::vector<const btCollisionObject*> found_;
    std::vector<Seen> pairs_;
    std::vector<Seen> pairsSorted_;
    std::vector<Key> reportedSorted_;
    std::vector<Seen> added_;
    std::vector<Seen> fresh_;
    // Takes a trigger's reported pairs off the counts at the next pass.
    void DropReported(Collider& trigger);
    // A grid of our own over the boxes of the colliders in Bullet's world, made afresh for a
    // pass in which most triggers test every pair (a crowd on the move): each box is filed under
    // the cells it covers, hashed into buckets; boxes that cover many cells (a floor) and those
    // that are not numbers are kept apart and met against every trigger. It finds the same
    // colliders as a look through every box, at a cost that follows what is near.
    struct GridEntry {
        glm::vec3 low;
        glm::vec3 high;
        std::uint32_t slot;
        Collider* collider;
        const GameObject* owner;
    };
    void BuildGrid();
    // Calls `take` with every collider whose box meets the one from `low` to `high`; false
    // when that box covers too many cells to ask the grid.
    template <class Take>
    bool GridQuery(const glm::vec3& low, const glm::vec3& high, Take&& take);
    std::vector<GridEntry> gridEntries_;
    std::vector<GridEntry> gridLarge_;
    std::vector<std::uint32_t> gridStart_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gridCells_;
    std::vector<float> gridExtents_;
    std::vector<std::uint32_t> gridSeen_;
    std::uint32_t gridQuery_ = 0;
    std::uint32_t gridMask_ = 0;
    float gridInverse_ = 1.0f;
    // Whether this pass's TouchAll asks the grid rather than Bullet's tree, and whether the grid
    // has been made for it (at the first ask: a crowd whose triggers hear only some tags asks
    // none).
    bool gridOn_ = false;
    bool gridBuilt_ = false;
    // The tags trigger hooks hear (TypeBuilder::TriggerTag), each with its bit in
    // Collider::Hearing; the list only grows, so that a bit keeps its tag from pass to pass. A
    // hook whose tag finds no room hears every collider.
    static constexpr size_t kMostHeardTags = 64;
    std::vector<std::string> hearTags_;
    // Of this pass: the colliders whose objects hear every collider; for each bit, the colliders
    // whose object carries that tag and those whose hooks hear it; the bits those lists use.
    std::vector<Collider*> hearAll_;
    std::array<std::vector<Collider*>, kMostHeardTags> taggedWith_;
    std::array<std::vector<Collider*>, kMostHeardTags> hearersOf_;
    std::uint64_t hearBitsUsed_ = 0;
    std::uint64_t candidateMark_ = 0;
    // What the hearing was worked out from: the world's objects as of its revision, the
    // colliders there were (hearingStale_ when one came or went since), and the value of each
    // hook's tag field.
    std::uint64_t hearingRevision_ = 0;
    bool hearingStale_ = true;
    struct HeardTagField {
        const std::string* field;
        std::string value;
    };
    std::vector<HeardTagField> heardTagFields_;
    // Each collider's shape as the direct test sees it, by slot, worked out once in the pass
    // that first tests it (nothing moves inside a pass): a crowd meets each collider in many
    // pairs.
    struct QuickSlot {
        std::uint64_t pass = 0;
        bool known = false;
        QuickShape shape;
    };
    std::vector<QuickSlot> quick_;
    std::uint64_t quickPass_ = 0;
    // The shape of `collider`, whose slot is `at`; null for one the direct test does not know.
    const QuickShape* QuickShapeOf(size_t at, Collider& collider);
};

}  // namespace mirewind::engine
