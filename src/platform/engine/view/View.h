#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/ObjectId.h"
#include "platform/engine/view/ViewWriter.h"

namespace mirewind::engine {

struct Color;
class Component;
class GameObject;
class RectTransform;
class Runtime;
struct ShowInfo;
struct StateInfo;
class Transform;
class TypeInfo;

// What a player would see of the running world, as one stream of messages (docs/view.md): the
// first a full frame, then what changed since the message before. It reads the engine's own
// components (colliders, canvases, texts, images, buttons, the sounds started) and, for every
// other type, what its registry entry says it shows and what state it declares; it knows no
// game class.
//
// Each frame compares what it reads with what it last sent, value by value, quantised as the
// wire form writes them, so a frame where nothing a viewer could tell moved is its header
// alone. The lists of what is in the view are remade only when something enters or leaves
// the world; a steady frame allocates nothing.
class View {
  public:
    explicit View(Runtime& runtime);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // This frame's message, to be called once after each Runtime::Step: the first call (and
    // the first after Reset) a full frame, every other one a delta. Good until the next call.
    std::string_view Frame();
    // The whole view now, as a full frame, for a viewer that joins a stream late: it goes on
    // with the deltas of the next Frame() calls. What changed since the last Frame() is in
    // both that full frame and the next delta, which a reader merges to the same state. Good
    // until the next call of Full().
    std::string_view Full();
    // The next Frame() is a full frame again.
    void Reset() { sent_ = false; }

    // How many records the view holds.
    size_t RecordCount() const { return items_.size(); }

  private:
    enum class Section : std::uint8_t { Thing, Hud, Collider, Canvas, Text, Image, Button };
    static constexpr int kSections = 7;

    // One record: a component in the view, its place in values_, and what it was last read as.
    struct Item {
        ObjectId id;
        // The id as the record's key is written, `"index.generation":`.
        char key[24] = {};
        std::uint8_t keySize = 0;
        ObjectId object;
        Section section = Section::Thing;
        const Component* component = nullptr;
        const TypeInfo* type = nullptr;
        const ShowInfo* show = nullptr;
        // The record's node in nodes_ for an interface element, else -1.
        int node = -1;
        ObjectId canvas;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        // The declared states, in stateRefs_, the base type's first.
        std::uint32_t states = 0;
        std::uint32_t stateCount = 0;
        // A thing's world stamp or a collider's bounds revision as last read: while it
        // stands, the pose is not read again.
        std::uint64_t stamp = 0;
        // The text of a text, the sprite's name of an image.
        std::string text;
        const void* sprite = nullptr;
        // A text's or an image's colour as last read, before quantising.
        float colour[4] = {};
        // Which groups of fields changed and are not sent yet; every bit for a new record.
        std::uint32_t changed = 0;
        // Whether the record is on and so holds its values (an off record holds none).
        bool held = false;
        // Whether its type tells of its states changing (TypeInfo::TellsState), and whether
        // the state clock told of this one since it was last read.
        bool tells = false;
        bool told = false;
        // A thing's chain of transforms, in chains_.
        std::uint32_t chain = 0;
        std::uint32_t chainSize = 0;
    };

    // An interface element's rectangle, worked out once per read and shared by its children.
    struct Node {
        const RectTransform* rect = nullptr;
        int parent = -1;
        bool coversScreen = false;
        // The read it was last worked out in, and the last read in which it moved.
        std::uint64_t readAt = 0;
        std::uint64_t movedAt = 0;
        // The layout fields it was worked out from.
        float fields[10] = {};
        float x = 0, y = 0, w = 0, h = 0;
    };

    void Rebuild();
    void NameHudStates();
    // Works out each thing's chain of transforms, itself first, and which things each
    // transform moves; and which records' states are read every frame.
    void WatchPoses();
    // Whether the thing's chain is the one worked out (no parent changed since).
    bool ChainStands(const Item& item) const;
    void Read();
    // The record of a component's id, or nullptr.
    Item* Find(ObjectId id);
    static bool IsInterface(Section section);
    // Reads a record unless it was off and still is.
    void ReadOne(Item& item);
    // Whether the record's component is on now (a collider: in the physics world).
    static bool IsOn(const Item& item);
    // `force`: every value is read, as for a record that has just come on.
    void ReadItem(Item& item, bool force);
    // A thing whose type tells of its states reads them only when told, or forced.
    void ReadStates(Item& item, std::uint32_t at, bool force);
    void ReadColour(Item& item, std::uint32_t at, const Color& colour, bool force);
    // Sets a quantised value of the record and marks its group changed when it differs.
    void Set(Item& item, std::uint32_t at, std::int64_t value, std::uint32_t group);
    void ReadRect(Item& item, std::uint32_t at, std::uint32_t group, bool force);
    const Node& NodeRect(int node);
    bool ReadScenes();

    void Write(ViewWriter& out, bool full, bool sounds);
    void ClearPending();
    void WriteSection(ViewWriter& out, Section section, bool full);
    void WriteItem(ViewWriter& out, const Item& item, std::uint32_t groups);
    void WriteHud(ViewWriter& out, bool full);
    void WriteSounds(ViewWriter& out);
    void WriteVector(ViewWriter& out, const Item& item, std::uint32_t at, int count, int decimals);
    void WriteStates(ViewWriter& out, const Item& item, std::uint32_t at);
    // The value fields of a record that went off, as nulls.
    void WriteCleared(ViewWriter& out, const Item& item);

    Runtime& runtime_;
    std::vector<Item> items_;
    std::vector<Item> spare_;
    std::vector<std::int64_t> values_;
    std::vector<const StateInfo*> stateRefs_;
    std::vector<const StateInfo*> spareStateRefs_;
    // Each declared state as last read, before quantising, beside stateRefs_: a state that
    // reads the same float is not quantised again.
    std::vector<float> stateRaw_;
    std::vector<float> spareStateRaw_;
    std::vector<std::int64_t> spareValues_;
    std::vector<Node> nodes_;
    std::vector<std::pair<const GameObject*, int>> nodeOf_;
    // The places in items_ of each section's records.
    std::vector<std::uint32_t> sections_[kSections];
    std::vector<ObjectId> gone_;
    // The state names of hud records that left, sent as nulls.
    std::vector<const std::string*> hudGone_;
    // The names the heads-up values use, numbered (NameHudStates): by state beside
    // stateRefs_, and for each of hudGone_. A number past kHudNames is not told apart.
    static constexpr std::uint8_t kHudNames = 64;
    std::vector<const std::string*> hudNames_;
    std::vector<std::uint8_t> hudNameOf_;
    std::vector<std::uint8_t> hudGoneNames_;
    // Every thing's chain of transforms; each transform beside a thing it moves, in address
    // order; the things and heads-up values whose states are read every frame; and the
    // records this read looks at of those sections.
    std::vector<const Transform*> chains_;
    std::vector<std::pair<const Transform*, std::uint32_t>> poseWatch_;
    std::vector<std::uint32_t> polled_;
    std::vector<std::uint32_t> due_;
    // The world's live revision and the thread's transform change stamp as last read for
    // the things.
    std::uint64_t thingsLiveSeen_ = 0;
    std::uint64_t poseSeen_ = 0;
    // The places in items_ of the records with changes not sent yet.
    std::vector<std::uint32_t> changedPlaces_;
    std::vector<std::string> scenes_;
    std::int64_t screen_[2] = {0, 0};
    float screenSize_[2] = {0, 0};
    std::uint64_t screenMovedAt_ = 0;
    // The last pose worked out, by object and world stamp.
    struct Pose {
        ObjectId object;
        std::uint64_t stamp = 0;
        std::int64_t p[3] = {0, 0, 0};
        std::int64_t yaw = 0;
    } pose_;
    // The interface's change clock and the world's live revision as last read, and whether
    // this read looks only at the elements the clock names (nothing else of the interface,
    // the screen, the records or what is on moved since the read before).
    std::uint64_t interfaceSeen_ = 0;
    // The state clock as last read, and whether this read reads every state (it could not
    // tell which were told of).
    std::uint64_t stateSeen_ = 0;
    bool statesAll_ = false;
    std::uint64_t liveSeen_ = 0;
    // The collider clock as last read.
    std::uint64_t colliderSeen_ = 0;
    bool interfaceStill_ = false;
    bool scenesChanged_ = false;
    bool screenChanged_ = false;
    // How many records of each section have changes not yet sent.
    int changedIn_[kSections] = {};
    std::uint64_t revision_ = ~std::uint64_t{0};
    std::uint64_t reads_ = 0;
    std::uint64_t soundsSeen_ = 0;
    bool sent_ = false;
    std::int64_t frame_ = 0;
    double time_ = 0.0;
    ViewWriter frameOut_;
    ViewWriter fullOut_;
};

}  // namespace mirewind::engine
