/*
 * Turns the state of a running world into text: a full picture first, then deltas with what
 * changed since the last Frame. Read brings a flat list of records up to date, using revisions and
 * change clocks to pass over what stood still; ReadItem keeps numbers as scaled whole numbers and
 * marks the groups that changed; Write turns those marks into keys and values. Marks gather over
 * reads until Frame clears them, so a Full in between loses none. A record's values lie in one
 * shared array, at offsets that Rebuild, ReadItem and WriteItem must agree on.
 */
#include "platform/engine/view/View.h"

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/SoundLog.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Sprite.h"
#include "platform/engine/ui/Text.h"

namespace mirewind::engine {

namespace {

// Groups of a record's fields: a delta sends a group whole when any value in it changed.
constexpr std::uint32_t kViewOn = 1u << 0;
// One bit can stand for different fields in different sections, since a record belongs to a single
// section; WriteItem picks the keys by section.
constexpr std::uint32_t kViewPose = 1u << 1;   // things: p; colliders: lo, hi
constexpr std::uint32_t kViewYaw = 1u << 2;    // things: yaw; texts, images: color
constexpr std::uint32_t kViewRect = 1u << 3;   // interface rectangles
constexpr std::uint32_t kViewState = 1u << 4;  // things: st; colliders: trigger, layer;
                                               // canvases: order, world; texts: size;
                                               // images: fill; buttons: can
constexpr std::uint32_t kViewText = 1u << 5;   // texts: text; images: sprite
constexpr std::uint32_t kViewNew = 1u << 31;   // the fields sent once: obj, name, kind, ...
constexpr std::uint32_t kViewAll = ~0u;
// What a record drops as it goes off and sends whole as it comes on. kViewOn and kViewNew stay
// out, so that switching a record does not send its name and kind again.
constexpr std::uint32_t kViewValues = kViewPose | kViewYaw | kViewRect | kViewState | kViewText;

// Not a number: written as null.
constexpr std::int64_t kViewNaN = std::numeric_limits<std::int64_t>::min();

// To the nearest whole number of 1/scale, halves away from zero; a value beyond what a view
// could mean is held at ±10^15.
std::int64_t ViewQuantise(float value, float scale) {
    // A value that is not a number differs from itself. The mark it gets lies far below -10^15, so
    // no quantised value can equal it.
    if (value != value)
        return kViewNaN;
    float scaled = value * scale;
    constexpr float kLimit = 1e15f;
    // Held before the cast, since casting a float the whole number cannot hold is undefined. With
    // scale 100, 1.256 becomes 125.6 and then 126; with scale 1, -2.5 becomes -(0.5 + 2.5) = -3.
    scaled = scaled > kLimit ? kLimit : scaled < -kLimit ? -kLimit : scaled;
    return scaled >= 0.0f ? static_cast<std::int64_t>(scaled + 0.5f)
                          : -static_cast<std::int64_t>(0.5f - scaled);
}

// Whole states keep units and float states thousandths, so a float state of 0.25 is held as 250.
// ViewStateDecimals must match the scales used here, or written values would be off by a power of
// ten. A bool state that is not a number counts as 1, since it differs from zero.
std::int64_t ViewStateValue(const StateInfo& state, float value) {
    switch (state.kind) {
        case StateKind::Bool:
            return value != 0.0f ? 1 : 0;
        case StateKind::Int:
            return ViewQuantise(value, 1.0f);
        case StateKind::Float:
            break;
    }
    return ViewQuantise(value, 1000.0f);
}

int ViewStateDecimals(const StateInfo& state) {
    return state.kind == StateKind::Float ? 3 : 0;
}

std::uint32_t ViewColour(const Color& c) {
    // std::clamp passes on a value that is not a number, and rounding that gives no defined
    // result, so it is made 0 first. The colour (1, 0.5, 0, 1) gives 255, 128, 0 and 255, packed
    // as 0xFF8000FF.
    auto channel = [](float v) {
        return static_cast<std::uint32_t>(
            std::isnan(v) ? 0 : std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return channel(c.r) << 24 | channel(c.g) << 16 | channel(c.b) << 8 | channel(c.a);
}

// Goes up to the root type before adding anything, so a derived type's states follow its base's.
// The pointers lead into the types' own state lists, which must stay in place while records refer
// to them.
void ViewStatesBaseFirst(const TypeInfo* type, std::vector<const StateInfo*>& out) {
    if (!type)
        return;
    ViewStatesBaseFirst(type->Base(), out);
    for (const StateInfo& state : type->States())
        out.push_back(&state);
}

// `"index.generation":`, as a record's key is written; answers its length.
std::uint8_t ViewKey(ObjectId id, char (&key)[24]) {
    // Digits come out lowest first, so the key is built backwards from the end of the buffer. Two
    // numbers of at most ten digits, two quotes, a dot and a colon fill 24 characters exactly.
    // Index 12 with generation 3 gives "12.3": and the size 7; no closing zero is added, so the
    // size must travel with the key.
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    auto put = [&](std::uint32_t n) {
        // The test comes last so that the number 0 still writes one digit.
        do {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
    };
    *--at = ':';
    *--at = '"';
    put(id.generation);
    *--at = '.';
    put(id.index);
    *--at = '"';
    const auto size = static_cast<std::uint8_t>(end - at);
    std::memcpy(key, at, size);
    return size;
}

// Indexed by a Section's number, so the order must follow that enum. The heads-up entry only holds
// its place: Write sends that section to WriteHud, which names its own key.
constexpr const char* kViewSectionNames[] = {"things", "hud",    "colliders", "canvases",
                                             "texts",  "images", "buttons"};

}  // namespace

View::View(Runtime& runtime) : runtime_(runtime) {
    // Sounds logged before the view existed are not reported: the first Frame starts after this
    // mark.
    soundsSeen_ = runtime_.Service<SoundLog>().Last();
}

View::~View() = default;

// The first call writes everything and later ones write deltas. The marks are cleared only after
// Write has used them. The text lies in frameOut_, which the next Frame clears, so a caller that
// needs it longer must copy it. The scope comes before Read because the screen size is asked of
// the current runtime.
std::string_view View::Frame() {
    Runtime::Scope scope(runtime_);
    Read();
    Write(frameOut_, !sent_, true);
    sent_ = true;
    ClearPending();
    return frameOut_.Text();
}

// Brings the records up to date but clears no marks and leaves sent_ alone, so the next Frame
// still sends what this read found. Sounds are left out because writing them moves soundsSeen_,
// and the next Frame would miss them. It has its own writer, so text from Frame is not
// overwritten.
std::string_view View::Full() {
    Runtime::Scope scope(runtime_);
    Read();
    Write(fullOut_, true, false);
    return fullOut_.Text();
}

// Going through changedPlaces_ is enough, because ReadOne and Rebuild list each record whose marks
// are not zero. The lists are cleared rather than freed, to keep their room for the next frame.
void View::ClearPending() {
    for (std::uint32_t place : changedPlaces_)
        items_[place].changed = 0;
    changedPlaces_.clear();
    std::fill(std::begin(changedIn_), std::end(changedIn_), 0);
    gone_.clear();
    hudGone_.clear();
    scenesChanged_ = false;
    screenChanged_ = false;
}

// Makes the record list again after the world's set of ids changed. The old lists are swapped into
// the spare ones, the new ones are filled in id order, and a merge then carries over what both
// have. Swapping back and forth lets the two sets reuse their room. Nodes are not carried over: a
// fresh one works out its rectangle at its first look.
void View::Rebuild() {
    World& world = runtime_.GetWorld();
    items_.swap(spare_);
    values_.swap(spareValues_);
    stateRefs_.swap(spareStateRefs_);
    stateRaw_.swap(spareStateRaw_);
    items_.clear();
    values_.clear();
    stateRefs_.clear();
    stateRaw_.clear();
    nodes_.clear();

    // The interface elements' rectangles, each knowing its parent's; looked up by object in
    // a sorted list that keeps its room, so that a rebuild (a zombie or a mark coming) does
    // not allocate.
    nodeOf_.clear();
    world.ForEachComponentById([&](const Component& c) {
        if (!c.Type().IsA(RectTransform::StaticType()))
            return;
        Node node;
        node.rect = static_cast<const RectTransform*>(&c);
        const Canvas* canvas = c.gameObject().GetComponent<Canvas>();
        node.coversScreen = canvas && canvas->CoversScreen();
        nodeOf_.push_back({&c.gameObject(), static_cast<int>(nodes_.size())});
        nodes_.push_back(node);
    });
    std::sort(nodeOf_.begin(), nodeOf_.end());
    auto nodeOfObject = [&](const GameObject* object) {
        // Node numbers start at 0, so the pair with -1 sorts just before any entry of the same
        // object and the search lands on that object's first one. The answer -1 means that the
        // object has no rectangle.
        auto it = std::lower_bound(nodeOf_.begin(), nodeOf_.end(), std::pair(object, -1));
        return it != nodeOf_.end() && it->first == object ? it->second : -1;
    };
    // A second pass, because a parent can come later in id order than its child and would not be
    // in the sorted list during the first.
    for (Node& node : nodes_)
        if (const GameObject* parent = node.rect->gameObject().Parent())
            node.parent = nodeOfObject(parent);

    auto nodeFor = [&](const Component& c) { return nodeOfObject(&c.gameObject()); };
    auto canvasFor = [](const Component& c) {
        // An empty id stands for having no canvas above; WriteItem tests for it before writing an
        // id.
        const auto* canvas =
            static_cast<const Canvas*>(c.gameObject().GetComponentInParent(Canvas::StaticType()));
        return canvas ? canvas->Id() : ObjectId{};
    };

    world.ForEachComponentById([&](const Component& c) {
        const TypeInfo& type = c.Type();
        Item item;
        std::uint32_t count = 0;
        // Asked before the other kinds, so a type marked for the view becomes a thing or a
        // heads-up record even if it is also a collider or an interface element. The first branch
        // that fits decides the section.
        if (type.InView()) {
            item.show = type.Show();
            item.type = &type;
            item.tells = type.TellsState();
            item.section = item.show && item.show->kind == "hud" ? Section::Hud : Section::Thing;
            item.states = static_cast<std::uint32_t>(stateRefs_.size());
            ViewStatesBaseFirst(&type, stateRefs_);
            item.stateCount = static_cast<std::uint32_t>(stateRefs_.size()) - item.states;
            if (item.section == Section::Thing) {
                item.node = nodeFor(c);
                if (item.node >= 0)
                    item.canvas = canvasFor(c);
                // Place 0 is the on flag, 1 to 3 the position, 4 the yaw, then four for a
                // rectangle if there is one, then the states. A thing with a rectangle and three
                // states takes 5 + 4 + 3 = 12 places, its states starting at 9.
                count = 5 + (item.node >= 0 ? 4 : 0) + item.stateCount;
            } else {
                count = 1 + item.stateCount;
            }
        } else if (type.IsA(Collider::StaticType())) {
            item.section = Section::Collider;
            // The on flag, three low bounds, three high bounds, the trigger flag and the layer.
            count = 9;
        } else if (type.IsA(Canvas::StaticType())) {
            item.section = Section::Canvas;
            count = 3;
        } else if (type.IsA(Text::StaticType())) {
            item.section = Section::Text;
            // The on flag, colour, size and four rectangle places; images use the same layout with
            // the fill in place of the size. Place for the rectangle is kept even without a node.
            count = 7;
        } else if (type.IsA(Image::StaticType())) {
            item.section = Section::Image;
            count = 7;
        } else if (type.IsA(Button::StaticType())) {
            item.section = Section::Button;
            count = 6;
        } else {
            return;
        }
        item.id = c.Id();
        item.keySize = ViewKey(item.id, item.key);
        item.object = c.gameObject().Id();
        item.component = &c;
        item.type = &type;
        if (item.section == Section::Text || item.section == Section::Image ||
            item.section == Section::Button) {
            item.node = nodeFor(c);
            item.canvas = canvasFor(c);
        }
        item.first = static_cast<std::uint32_t>(values_.size());
        item.count = count;
        values_.resize(values_.size() + count, 0);
        // A record counts as new in all its groups until the merge below finds it among the old
        // ones.
        item.changed = kViewAll;
        items_.push_back(std::move(item));
    });
    // The zeros agree with those in values_: ReadStates passes over a new state that reads 0.0,
    // and the value held for it is 0 already.
    stateRaw_.resize(stateRefs_.size(), 0.0f);

    // What was in the view before keeps its last values and its changes not yet sent; what is
    // no longer there is gone. Both lists are in id order.
    size_t old = 0;
    // Heads-up values are written under their names and not under a record's key, so the reader
    // also needs the names that went. They are pointers into the types' state lists, which is why
    // spareStateRefs_ is still needed here.
    auto leave = [&](const Item& was) {
        gone_.push_back(was.id);
        if (was.section == Section::Hud)
            for (std::uint32_t i = 0; i < was.stateCount; ++i)
                hudGone_.push_back(&spareStateRefs_[was.states + i]->name);
    };
    // Walks both lists side by side. An equal index with another generation means the slot was
    // reused, so the old record leaves and the new one stays new. With 3.1 and 5.1 before and 3.2
    // and 5.1 now, 3.1 goes to gone_, 3.2 is sent whole and 5.1 keeps its values.
    for (Item& item : items_) {
        while (old < spare_.size() &&
               (spare_[old].id.index < item.id.index ||
                (spare_[old].id.index == item.id.index && spare_[old].id != item.id)))
            leave(spare_[old++]);
        if (old < spare_.size() && spare_[old].id == item.id) {
            Item& was = spare_[old++];
            // A different count means a different layout, such as a thing that gained a rectangle,
            // and old values would land in the wrong places. Such a record keeps kViewAll and is
            // sent whole under the same key.
            if (was.count == item.count && was.section == item.section) {
                std::copy_n(spareValues_.begin() + was.first, was.count,
                            values_.begin() + item.first);
                std::copy_n(spareStateRaw_.begin() + was.states, was.stateCount,
                            stateRaw_.begin() + item.states);
                item.changed = was.changed;
                item.text.swap(was.text);
                item.sprite = was.sprite;
                item.stamp = was.stamp;
                item.held = was.held;
                std::copy(std::begin(was.colour), std::end(was.colour), std::begin(item.colour));
            }
        }
    }
    for (; old < spare_.size(); ++old)
        leave(spare_[old]);
    // Places are positions in items_ and have just shifted, so the section lists, the counts and
    // the list of changed places are all made again from the marks that survived.
    std::fill(std::begin(changedIn_), std::end(changedIn_), 0);
    changedPlaces_.clear();
    for (auto& places : sections_)
        places.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const int section = static_cast<int>(items_[i].section);
        sections_[section].push_back(static_cast<std::uint32_t>(i));
        if (items_[i].changed) {
            ++changedIn_[section];
            changedPlaces_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // Comes last because it needs the finished heads-up section and the names gathered in
    // hudGone_.
    NameHudStates();
}

// Lists, for each thing, its transform and those above it, so that one moved transform leads to
// all the things it carries. A thing two levels below the root adds three entries to chains_ and
// three pairs to poseWatch_. Must run again when places or parents change.
void View::WatchPoses() {
    chains_.clear();
    poseWatch_.clear();
    polled_.clear();
    for (int s : {static_cast<int>(Section::Thing), static_cast<int>(Section::Hud)})
        for (std::uint32_t place : sections_[s]) {
            Item& item = items_[place];
            // Types that do not tell the state clock of their changes have to be asked at every
            // read; a record without states has nothing to ask for.
            if (!item.tells && item.stateCount > 0)
                polled_.push_back(place);
            if (item.section != Section::Thing)
                continue;
            item.chain = static_cast<std::uint32_t>(chains_.size());
            for (const Transform* t = &item.component->transform(); t; t = t->Parent()) {
                chains_.push_back(t);
                poseWatch_.push_back({t, place});
            }
            item.chainSize = static_cast<std::uint32_t>(chains_.size()) - item.chain;
        }
    // Sorted by address for the search in Read, which must use the same order. std::less orders
    // pointers to unrelated objects, which a plain comparison does not promise.
    std::sort(poseWatch_.begin(), poseWatch_.end(),
              [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
}

// Compares the parents as they are now with those WatchPoses noted. A shorter chain meets a null
// where a transform was noted, and a longer one has a transform left over at the end; both count
// as changed.
bool View::ChainStands(const Item& item) const {
    const Transform* t = &item.component->transform();
    for (std::uint32_t i = 0; i < item.chainSize; ++i, t = t ? t->Parent() : nullptr)
        if (t != chains_[item.chain + i])
            return false;
    return t == nullptr;
}

void View::NameHudStates() {
    // Each name the heads-up values use gets a number, the first record's that declares it
    // first, so that writing them tells a name written already by a bit, not by comparing.
    hudNames_.clear();
    auto number = [&](const std::string& name) {
        // Names past the limit share the number kHudNames, for which WriteHud keeps no bit. The
        // bits lie in a 64-bit word, so kHudNames must not go above 64.
        for (size_t n = 0; n < hudNames_.size(); ++n)
            if (*hudNames_[n] == name)
                return static_cast<std::uint8_t>(std::min<size_t>(n, kHudNames));
        hudNames_.push_back(&name);
        return static_cast<std::uint8_t>(std::min<size_t>(hudNames_.size() - 1, kHudNames));
    };
    // Runs parallel to stateRefs_, so a state's place there also finds its name's number.
    hudNameOf_.assign(stateRefs_.size(), 0);
    for (std::uint32_t place : sections_[static_cast<int>(Section::Hud)]) {
        const Item& item = items_[place];
        for (std::uint32_t i = 0; i < item.stateCount; ++i)
            hudNameOf_[item.states + i] = number(stateRefs_[item.states + i]->name);
    }
    // Numbered after the names still in use, so a name that left with one record but lives on in
    // another gets the same number in both lists.
    hudGoneNames_.clear();
    for (const std::string* name : hudGone_)
        hudGoneNames_.push_back(number(*name));
}

// The steps depend on their order. A rebuild comes first, because the clocks' ids are looked up in
// items_; the screen comes before any rectangle; each clock's mark moves on whether its ticks were
// visited one by one or everything is read.
void View::Read() {
    World& world = runtime_.GetWorld();
    const bool rebuilt = world.IdRevision() != revision_;
    if (rebuilt) {
        Rebuild();
        revision_ = world.IdRevision();
    }
    // Numbers this read, so that NodeRect can tell a rectangle looked at or moved in this read
    // from an older one.
    ++reads_;
    const glm::vec2 screen = RectTransform::ScreenSize();
    const std::int64_t w = ViewQuantise(screen.x, 1.0f), h = ViewQuantise(screen.y, 1.0f);
    // Compared in whole units, as it is sent: a change from 1920.0 to 1920.2 does not count. The
    // exact size is stored below at every read, for NodeRect to use whenever it works out a
    // rectangle.
    const bool screenMoved = w != screen_[0] || h != screen_[1];
    if (screenMoved) {
        screen_[0] = w;
        screen_[1] = h;
        screenChanged_ = true;
        screenMovedAt_ = reads_;
    }
    screenSize_[0] = screen.x;
    screenSize_[1] = screen.y;
    // The interface is read only when something in it may have changed: one of its fields
    // (their setters tick the clock), a component coming on or going off, the screen, or the
    // records themselves. Most frames nothing did, and its records are not looked at.
    const std::uint64_t live = world.LiveRevision();
    const bool liveMoved = live != liveSeen_;
    interfaceStill_ = !rebuilt && !screenMoved && !liveMoved;
    liveSeen_ = live;
    // The colliders the physics world placed, took in or out, or whose trigger flags changed,
    // as the collider clock names them; every one when it cannot tell (a layer changed, or
    // more than it remembers), the records were made again, or something came on or went off.
    bool collidersAll = rebuilt || liveMoved;
    // When ForEachSince answers true, the named colliders have been read already and the loop over
    // the sections passes the rest by. Find can answer null for an id, as when the component has
    // no record in this view.
    if (!collidersAll && ColliderClock::Now() != colliderSeen_)
        collidersAll = !ColliderClock::ForEachSince(colliderSeen_, [this](ObjectId id) {
            if (Item* item = Find(id); item && item->section == Section::Collider)
                ReadOne(*item);
        });
    colliderSeen_ = ColliderClock::Now();
    // The elements the interface clock names since the last read; when it cannot tell (a
    // layout moved, or more changed than it remembers), every one.
    if (interfaceStill_ && InterfaceClock::Now() != interfaceSeen_)
        interfaceStill_ = InterfaceClock::ForEachSince(interfaceSeen_, [this](ObjectId id) {
            if (Item* item = Find(id); item && IsInterface(item->section))
                ReadOne(*item);
        });
    interfaceSeen_ = InterfaceClock::Now();
    // The things and heads-up values read: those whose states are told of where the state
    // clock names them, those whose pose may have moved where a transform up their chain
    // changed, and those whose states are not told of. Every one when that cannot be told.
    due_.clear();
    statesAll_ = false;
    // statesAll_ also reaches ReadStates: without it, records that tell their changes would skip
    // their states because none of them is marked as told.
    if (StateClock::Now() != stateSeen_)
        statesAll_ = !StateClock::ForEachSince(stateSeen_, [this](ObjectId id) {
            if (Item* item = Find(id);
                item && (item->section == Section::Thing || item->section == Section::Hud)) {
                // The flag lets ReadStates tell a record named for its states from one that is due
                // only because it moved.
                item->told = true;
                due_.push_back(static_cast<std::uint32_t>(item - items_.data()));
            }
        });
    stateSeen_ = StateClock::Now();
    bool thingsAll = rebuilt || live != thingsLiveSeen_ || statesAll_;
    thingsLiveSeen_ = live;
    // Not asked when everything is read anyway; the mark below moves on all the same, since the
    // full read covers those moves.
    if (!thingsAll)
        thingsAll = !Transform::ForEachChangedSince(poseSeen_, [this](const Transform* moved) {
            const auto first = std::lower_bound(
                poseWatch_.begin(), poseWatch_.end(), moved,
                [](const std::pair<const Transform*, std::uint32_t>& watch,
                   const Transform* wanted) { return std::less<>()(watch.first, wanted); });
            // One transform has a pair for each record it carries, and the sort has put them next
            // to each other.
            for (auto it = first; it != poseWatch_.end() && it->first == moved; ++it)
                due_.push_back(it->second);
        });
    poseSeen_ = Transform::LastChange();
    for (int s = 0; s < kSections; ++s) {
        const auto section = static_cast<Section>(s);
        // Interface and collider records that their clocks named have been read by now, so passing
        // over the section loses nothing. Things and heads-up values named so far wait in due_.
        if ((interfaceStill_ && IsInterface(section)) ||
            (!collidersAll && section == Section::Collider) ||
            (!thingsAll && (section == Section::Thing || section == Section::Hud)))
            continue;
        for (std::uint32_t place : sections_[s])
            ReadOne(items_[place]);
    }
    if (thingsAll) {
        // A parent may have changed anywhere: the chains are worked out again.
        WatchPoses();
    } else {
        // A record can be due for its states, for its pose and as a polled one. Sorting and
        // dropping repeats reads it once, in the order of items_.
        due_.insert(due_.end(), polled_.begin(), polled_.end());
        std::sort(due_.begin(), due_.end());
        due_.erase(std::unique(due_.begin(), due_.end()), due_.end());
        bool rechained = false;
        for (std::uint32_t place : due_) {
            Item& item = items_[place];
            ReadOne(item);
            // A new parent changes which transforms the thing depends on. The lists are made again
            // after the loop and not in it, since one pass serves all the things that changed
            // parents.
            rechained = rechained || (item.section == Section::Thing && !ChainStands(item));
        }
        if (rechained)
            WatchPoses();
    }
    // The flags are only ever raised here and lowered by ClearPending, so a change seen during
    // Full still reaches the next Frame.
    if (ReadScenes())
        scenesChanged_ = true;
    frame_ = runtime_.GetTime().FrameCount();
    time_ = runtime_.GetTime().GameTime();
}

// Searches by index alone, the order items_ is in, and then compares the whole id, so an id from
// before a slot was reused finds nothing. The pointer holds until the next Rebuild.
View::Item* View::Find(ObjectId id) {
    const auto at = std::lower_bound(
        items_.begin(), items_.end(), id,
        [](const Item& item, ObjectId wanted) { return item.id.index < wanted.index; });
    return at != items_.end() && at->id == id ? &*at : nullptr;
}

bool View::IsInterface(Section section) {
    return section == Section::Canvas || section == Section::Text || section == Section::Image ||
           section == Section::Button;
}

// Reads one record and keeps the lists of changes in step with its marks. The record must be an
// element of items_, since its place is worked out from its address.
void View::ReadOne(Item& item) {
    // An off record that was off before has nothing to read: most of a menu's records.
    if (!item.held && values_[item.first] == 0 && !IsOn(item))
        return;
    const bool pending = item.changed != 0;
    ReadItem(item, false);
    // Listed only as its marks go from none to some, so a record read several times before a Frame
    // is counted once and stands once in changedPlaces_.
    if (!pending && item.changed) {
        ++changedIn_[static_cast<int>(item.section)];
        changedPlaces_.push_back(static_cast<std::uint32_t>(&item - items_.data()));
    }
}

// Compares names in the order the scenes stand, so the same scenes in another order count as a
// change too.
bool View::ReadScenes() {
    const auto& open = runtime_.GetWorld().Scenes();
    bool same = open.size() == scenes_.size();
    for (size_t i = 0; same && i < open.size(); ++i)
        same = open[i]->Name() == scenes_[i];
    if (same)
        return false;
    scenes_.resize(open.size());
    for (size_t i = 0; i < open.size(); ++i)
        scenes_[i] = open[i]->Name();
    return true;
}

// Marks a change only if the quantised value differs, which keeps movement below the sent
// precision out of a delta. With hundredths, going from 1.001 to 1.004 stays at 100 and marks
// nothing, while 1.006 becomes 101. A mark stays even if the value goes back before the next
// Frame.
void View::Set(Item& item, std::uint32_t at, std::int64_t value, std::uint32_t group) {
    std::int64_t& held = values_[item.first + at];
    if (held != value) {
        held = value;
        item.changed |= group;
    }
}

// Answers a node's rectangle, worked out again only if something it depends on changed. The parent
// is brought up to date first, so its place and its movedAt can be relied on here. The references
// stay good because nodes_ does not grow during a read.
const View::Node& View::NodeRect(int index) {
    Node& node = nodes_[static_cast<size_t>(index)];
    // Many elements share parents, and this keeps each node to one look per read.
    if (node.readAt == reads_)
        return node;
    node.readAt = reads_;
    const RectTransform& r = *node.rect;
    const glm::vec2 &anchorMin = r.AnchorMin(), &anchorMax = r.AnchorMax(),
                    &anchored = r.AnchoredPosition(), &sizeDelta = r.SizeDelta(),
                    &pivot = r.Pivot();
    const float fields[10] = {anchorMin.x, anchorMin.y, anchorMax.x, anchorMax.y, anchored.x,
                              anchored.y,  sizeDelta.x, sizeDelta.y, pivot.x,     pivot.y};
    const Node* parent = node.parent >= 0 ? &NodeRect(node.parent) : nullptr;
    // Bits are compared so that a field that is not a number does not count as moved at every
    // read. A movedAt of 0 marks a node never worked out. A parent that moved carries its children
    // along even though their own fields stayed the same.
    const bool moved = std::memcmp(fields, node.fields, sizeof fields) != 0 ||
                       screenMovedAt_ == reads_ || node.movedAt == 0 ||
                       (parent && parent->movedAt == reads_);
    if (!moved)
        return node;
    node.movedAt = reads_;
    std::memcpy(node.fields, fields, sizeof fields);
    float px = 0, py = 0, pw = screenSize_[0], ph = screenSize_[1];
    if (node.coversScreen) {
        node.x = 0;
        node.y = 0;
        node.w = pw;
        node.h = ph;
        return node;
    }
    if (parent) {
        px = parent->x;
        py = parent->y;
        pw = parent->w;
        ph = parent->h;
    }
    const glm::vec2 span = anchorMax - anchorMin;
    // Equal anchors leave only the size delta. Anchors at 0 and 1 in a parent 1920 wide, with a
    // size delta of -40, give 1880.
    node.w = pw * span.x + sizeDelta.x;
    node.h = ph * span.y + sizeDelta.y;
    // The pivot sits at its share of the anchors' span, moved by the anchored position.
    const float pivotX = px + pw * (anchorMin.x + span.x * pivot.x) + anchored.x;
    const float pivotY = py + ph * (anchorMin.y + span.y * pivot.y) + anchored.y;
    // In a 1920 by 1080 parent at the origin, anchors and pivot at 0.5 and a size delta of 100 by
    // 100 put the pivot at 960, 540 and the corner at 910, 490.
    node.x = pivotX - node.w * pivot.x;
    node.y = pivotY - node.h * pivot.y;
    return node;
}

// Writes the rectangle into four places from `at` on, in whole units. Force passes both early
// returns: a record that just came on may have missed moves while it was off, so it takes the
// node's rectangle even if that stood still in this read.
void View::ReadRect(Item& item, std::uint32_t at, std::uint32_t group, bool force) {
    if (item.node < 0 || (interfaceStill_ && !force))
        return;
    const Node& node = NodeRect(item.node);
    if (node.movedAt != reads_ && !force)
        return;
    Set(item, at, ViewQuantise(node.x, 1.0f), group);
    Set(item, at + 1, ViewQuantise(node.y, 1.0f), group);
    Set(item, at + 2, ViewQuantise(node.w, 1.0f), group);
    Set(item, at + 3, ViewQuantise(node.h, 1.0f), group);
}

// `at` is the place of the first state, which depends on the section and on whether there is a
// rectangle. The told flag is lowered even when the states are read for another reason, so it does
// not cause a second read later.
void View::ReadStates(Item& item, std::uint32_t at, bool force) {
    const bool read = !item.tells || item.told || statesAll_ || force;
    item.told = false;
    if (!read)
        return;
    for (std::uint32_t i = 0; i < item.stateCount; ++i) {
        const StateInfo& state = *stateRefs_[item.states + i];
        const float value = state.read(*item.component);
        float& raw = stateRaw_[item.states + i];
        // Raw bits are compared before quantising, so a state that is not a number is not taken
        // for new each time. The skip is right under force as well: values_ still holds what this
        // raw value gave, and ReadItem has marked the groups.
        if (std::memcmp(&value, &raw, sizeof value) == 0)
            continue;
        raw = value;
        Set(item, at + i, ViewStateValue(state, value), kViewState);
    }
}

// The raw channels are kept to skip packing while they stand still. A change too small to alter a
// byte updates them but marks nothing, since Set compares the packed colour.
void View::ReadColour(Item& item, std::uint32_t at, const Color& colour, bool force) {
    const float now[4] = {colour.r, colour.g, colour.b, colour.a};
    if (!force && std::memcmp(now, item.colour, sizeof now) == 0)
        return;
    std::memcpy(item.colour, now, sizeof now);
    Set(item, at, ViewColour(colour), kViewYaw);
}

// A collider counts as on by being in the physics world; the rest go by being active and enabled.
bool View::IsOn(const Item& item) {
    const Component& c = *item.component;
    return item.section == Section::Collider ? static_cast<const Collider&>(c).InWorld()
                                             : c.IsActiveAndEnabled();
}

// Compares a component with what its record holds and marks the groups that differ. `held` tells
// whether the record holds values, and it follows the on flag.
void View::ReadItem(Item& item, bool force) {
    const Component& c = *item.component;
    const bool on = IsOn(item);
    Set(item, 0, on ? 1 : 0, kViewOn);
    // An off record holds no values: they are sent as nulls as it goes off, and whole again
    // as it comes back on.
    if (!on) {
        // Done only on the way from on to off, so that the nulls are sent once. The numbers stay
        // in values_, but WriteItem does not write them while held is false.
        if (item.held) {
            item.held = false;
            item.changed |= kViewValues;
        }
        return;
    }
    if (!item.held) {
        item.held = true;
        item.changed |= kViewValues;
        // Stamps and earlier values may date from before the record went off, so the shortcuts
        // below are bypassed.
        force = true;
    }
    switch (item.section) {
        case Section::Thing: {
            const Transform& t = c.transform();
            const std::uint64_t stamp = t.WorldStamp();
            // While the world stamp stands still the pose is not worked out; the states and
            // rectangle below have checks of their own.
            if (force || stamp != item.stamp) {
                item.stamp = stamp;
                // Several things of one object (the player and its abilities) share its pose,
                // worked out once.
                if (pose_.object != item.object || pose_.stamp != stamp) {
                    // glm indexes a matrix by column: the fourth holds the world position, kept
                    // here in hundredths, and the third holds the direction of the object's z
                    // axis.
                    const glm::mat4 m = t.LocalToWorld();
                    pose_.object = item.object;
                    pose_.stamp = stamp;
                    pose_.p[0] = ViewQuantise(m[3].x, 100.0f);
                    pose_.p[1] = ViewQuantise(m[3].y, 100.0f);
                    pose_.p[2] = ViewQuantise(m[3].z, 100.0f);
                    const float fx = m[2].x, fz = m[2].z;
                    pose_.yaw = 0;
                    // An axis pointing straight along y has no direction in the x and z plane, and
                    // the yaw stays 0. Otherwise 0 faces +z and 90 faces +x; 57.29578 turns
                    // radians into degrees.
                    if (fx * fx + fz * fz > 1e-12f) {
                        const std::int64_t yaw = ViewQuantise(std::atan2(fx, fz) * 57.29578f, 1.0f);
                        // atan2 answers within 180 degrees either way, and a remainder keeps its
                        // sign in C++. Adding 360 before the second remainder brings -90 to 270
                        // and leaves 90 as it is.
                        pose_.yaw = ((yaw % 360) + 360) % 360;
                    }
                }
                for (std::uint32_t i = 0; i < 3; ++i)
                    Set(item, 1 + i, pose_.p[i], kViewPose);
                Set(item, 4, pose_.yaw, kViewYaw);
            }
            // The states start at 5, or at 9 behind a rectangle, as counted in Rebuild; WriteItem
            // uses the same two numbers.
            std::uint32_t at = 5;
            if (item.node >= 0) {
                ReadRect(item, at, kViewRect, force);
                at += 4;
            }
            ReadStates(item, at, force);
            break;
        }
        case Section::Hud:
            ReadStates(item, 1, force);
            break;
        case Section::Collider: {
            const auto& collider = static_cast<const Collider&>(c);
            // For a collider the stamp holds the bounds' revision, not a transform's. The trigger
            // flag and the layer are compared at every read, as the revision guards only the
            // bounds.
            if (force || collider.BoundsRevision() != item.stamp) {
                item.stamp = collider.BoundsRevision();
                const glm::vec3& lo = collider.BoundsLow();
                const glm::vec3& hi = collider.BoundsHigh();
                for (int i = 0; i < 3; ++i) {
                    Set(item, 1 + static_cast<std::uint32_t>(i), ViewQuantise(lo[i], 100.0f),
                        kViewPose);
                    Set(item, 4 + static_cast<std::uint32_t>(i), ViewQuantise(hi[i], 100.0f),
                        kViewPose);
                }
            }
            Set(item, 7, collider.IsTrigger() ? 1 : 0, kViewState);
            Set(item, 8, c.gameObject().Layer(), kViewState);
            break;
        }
        case Section::Canvas: {
            const auto& canvas = static_cast<const Canvas&>(c);
            Set(item, 1, canvas.SortingOrder(), kViewState);
            // The key this is sent under is "world", so the answer is turned round: 0 for a canvas
            // that covers the screen, 1 for another.
            Set(item, 2, canvas.CoversScreen() ? 0 : 1, kViewState);
            break;
        }
        case Section::Text: {
            const auto& text = static_cast<const Text&>(c);
            ReadColour(item, 1, text.GetColor(), force);
            Set(item, 2, text.FontSize(), kViewState);
            ReadRect(item, 3, kViewRect, force);
            // Strings cannot go through Set, so the copy in the record is compared and the group
            // marked by hand. Assigning reuses the room the copy already has.
            if (item.text != text.GetText()) {
                item.text.assign(text.GetText());
                item.changed |= kViewText;
            }
            break;
        }
        case Section::Image: {
            const auto& image = static_cast<const Image&>(c);
            ReadColour(item, 1, image.GetColor(), force);
            Set(item, 2, ViewQuantise(image.FillAmount(), 1000.0f), kViewState);
            ReadRect(item, 3, kViewRect, force);
            const Sprite* sprite = image.GetSprite().get();
            // Sprites are told apart by address, which spares comparing names at every read. The
            // name is copied into item.text, the field a text uses for its words.
            if (force || sprite != item.sprite) {
                item.sprite = sprite;
                item.text.assign(sprite ? std::string_view(sprite->name) : "");
                item.changed |= kViewText;
            }
            break;
        }
        case Section::Button: {
            const auto& button = static_cast<const Button&>(c);
            Set(item, 1, button.Interactable() ? 1 : 0, kViewState);
            ReadRect(item, 2, kViewRect, force);
            break;
        }
    }
}

// Writes one object from the records as they stand and clears no marks, which is left to Frame. A
// delta leaves out scenes, screen and sections without changes, so the reader keeps what it had
// for any missing key.
void View::Write(ViewWriter& out, bool full, bool sounds) {
    out.Clear();
    out.BeginObject();
    if (full) {
        out.Key("v");
        out.Int(1);
        out.Key("full");
        out.Int(1);
    }
    out.Key("frame");
    out.Int(frame_);
    out.Key("time");
    // Rounded to thousandths here because Fixed takes a whole number and a count of decimals:
    // 12.3456 becomes 12346 and is written as 12.346.
    out.Fixed(static_cast<std::int64_t>(std::floor(time_ * 1000.0 + 0.5)), 3);
    if (full || scenesChanged_) {
        out.Key("scenes");
        out.BeginArray();
        for (const std::string& name : scenes_)
            out.String(name);
        out.EndArray();
    }
    if (full || screenChanged_) {
        out.Key("screen");
        out.BeginArray();
        out.Int(screen_[0]);
        out.Int(screen_[1]);
        out.EndArray();
    }
    // Places are added in the order records were found changed, clock by clock. Sorting puts the
    // records of a delta in the same order as those of a full text.
    std::sort(changedPlaces_.begin(), changedPlaces_.end());
    for (int s = 0; s < kSections; ++s)
        if (static_cast<Section>(s) != Section::Hud)
            WriteSection(out, static_cast<Section>(s), full);
    WriteHud(out, full);
    // A full text lists all that is there, so it has no need to name what left.
    if (!full && !gone_.empty()) {
        out.Key("gone");
        out.BeginArray();
        for (ObjectId id : gone_)
            out.Id(id);
        out.EndArray();
    }
    if (sounds)
        WriteSounds(out);
    out.EndObject();
}

void View::WriteSection(ViewWriter& out, Section section, bool full) {
    const int s = static_cast<int>(section);
    // A full text writes a section even when it is empty, while a delta skips one without changes.
    if (!full && changedIn_[s] == 0)
        return;
    out.Key(kViewSectionNames[s]);
    out.BeginObject();
    // A delta goes through the records that changed alone, in the same order.
    for (std::uint32_t place : full ? sections_[s] : changedPlaces_) {
        const Item& item = items_[place];
        // In a delta the list covers all the sections, so records of the others are passed over.
        if (item.section != section)
            continue;
        out.RawKey(std::string_view(item.key, item.keySize));
        WriteItem(out, item, full ? kViewAll : item.changed);
    }
    out.EndObject();
}

// Writes `count` neighbouring values as an array. `decimals` must undo the scale they were
// quantised with: -125 with two decimals stands for -1.25.
void View::WriteVector(ViewWriter& out, const Item& item, std::uint32_t at, int count,
                       int decimals) {
    out.BeginArray();
    for (int i = 0; i < count; ++i) {
        const std::int64_t v = values_[item.first + at + static_cast<std::uint32_t>(i)];
        if (v == kViewNaN)
            out.Null();
        else
            out.Fixed(v, decimals);
    }
    out.EndArray();
}

void View::WriteStates(ViewWriter& out, const Item& item, std::uint32_t at) {
    for (std::uint32_t i = 0; i < item.stateCount; ++i) {
        const StateInfo& state = *stateRefs_[item.states + i];
        out.Key(state.name);
        const std::int64_t v = values_[item.first + at + i];
        if (v == kViewNaN)
            out.Null();
        else
            out.Fixed(v, ViewStateDecimals(state));
    }
}

// Writes the groups named in `groups`. The places read here are those ReadItem fills, so a change
// of layout has to be made in Rebuild, ReadItem and here together.
void View::WriteItem(ViewWriter& out, const Item& item, std::uint32_t groups) {
    const Component& c = *item.component;
    auto value = [&](std::uint32_t at) { return values_[item.first + at]; };
    out.BeginObject();
    // Sent with a record's first appearance and in a full text. Since these fields go out only
    // then, a later change to the object's name alone does not mark the record.
    if (groups & kViewNew) {
        out.Key("obj");
        out.Id(item.object);
        out.Key("name");
        out.String(c.gameObject().Name());
        if (item.section == Section::Thing) {
            out.Key("type");
            out.String(item.type->Name());
            out.Key("kind");
            out.String(item.show ? std::string_view(item.show->kind) : "");
            out.Key("shape");
            out.String(item.show ? std::string_view(item.show->shape) : "");
        }
        if (item.node >= 0 || item.section == Section::Text || item.section == Section::Image ||
            item.section == Section::Button) {
            out.Key("canvas");
            if (item.canvas)
                out.Id(item.canvas);
            else
                out.String("");
        }
        if (item.section == Section::Collider) {
            // "BoxCollider" shows as "box".
            std::string_view name = item.type->Name();
            // The suffix has eight letters. What is left is cut to the 32 characters of the buffer
            // and lowered through unsigned char, because std::tolower is undefined for negative
            // values.
            if (name.ends_with("Collider"))
                name.remove_suffix(8);
            char shape[32];
            const size_t n = std::min(name.size(), sizeof shape);
            for (size_t i = 0; i < n; ++i)
                shape[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
            out.Key("shape");
            out.String(std::string_view(shape, n));
        }
    }
    if (groups & kViewOn) {
        out.Key("on");
        out.Int(value(0));
    }
    if (!item.held) {
        // Nulls are for a reader that was given values before. A new record that is off, or any
        // off record in a full text, has just its fixed fields and its on flag.
        if ((groups & kViewValues) && !(groups & kViewNew))
            WriteCleared(out, item);
        out.EndObject();
        return;
    }
    switch (item.section) {
        case Section::Thing:
            if (groups & kViewPose) {
                out.Key("p");
                WriteVector(out, item, 1, 3, 2);
            }
            if (groups & kViewYaw) {
                out.Key("yaw");
                out.Int(value(4));
            }
            if (item.node >= 0 && (groups & kViewRect)) {
                out.Key("rect");
                WriteVector(out, item, 5, 4, 0);
            }
            if (groups & kViewState) {
                out.Key("st");
                out.BeginObject();
                // All the states go out together even if one changed, because they share a single
                // group.
                WriteStates(out, item, item.node >= 0 ? 9 : 5);
                out.EndObject();
            }
            break;
        case Section::Hud:
            break;
        case Section::Collider:
            if (groups & kViewPose) {
                out.Key("lo");
                WriteVector(out, item, 1, 3, 2);
                out.Key("hi");
                WriteVector(out, item, 4, 3, 2);
            }
            if (groups & kViewState) {
                out.Key("trigger");
                out.Int(value(7));
                out.Key("layer");
                out.Int(value(8));
            }
            break;
        case Section::Canvas:
            if (groups & kViewState) {
                out.Key("order");
                out.Int(value(1));
                out.Key("world");
                out.Int(value(2));
            }
            break;
        case Section::Text:
        case Section::Image: {
            // A text's size and words, an image's fill and sprite, in the same places.
            const bool text = item.section == Section::Text;
            if (groups & kViewYaw) {
                out.Key("color");
                // The packed colour was widened without a sign, so the cast gives back the same 32
                // bits.
                out.Colour(static_cast<std::uint32_t>(value(1)));
            }
            if (groups & kViewState) {
                out.Key(text ? "size" : "fill");
                // The fill was stored in thousandths, so a half is 500 with three decimals; a font
                // size is whole.
                out.Fixed(value(2), text ? 0 : 3);
            }
            if (item.node >= 0 && (groups & kViewRect)) {
                out.Key("rect");
                WriteVector(out, item, 3, 4, 0);
            }
            if (groups & kViewText) {
                out.Key(text ? "text" : "sprite");
                out.String(item.text);
            }
            break;
        }
        case Section::Button:
            if (groups & kViewState) {
                out.Key("can");
                out.Int(value(1));
            }
            if (item.node >= 0 && (groups & kViewRect)) {
                out.Key("rect");
                WriteVector(out, item, 2, 4, 0);
            }
            break;
    }
    out.EndObject();
}

// Writes null for each key the section's values are sent under. A key added to WriteItem for a
// value needs its match here, or the reader would keep the old value after the record went off.
void View::WriteCleared(ViewWriter& out, const Item& item) {
    auto clear = [&](const char* key) {
        out.Key(key);
        out.Null();
    };
    switch (item.section) {
        case Section::Thing:
            clear("p");
            clear("yaw");
            clear("st");
            break;
        case Section::Collider:
            clear("lo");
            clear("hi");
            clear("trigger");
            clear("layer");
            break;
        case Section::Canvas:
            clear("order");
            clear("world");
            break;
        case Section::Text:
            clear("color");
            clear("size");
            clear("text");
            break;
        case Section::Image:
            clear("color");
            clear("fill");
            clear("sprite");
            break;
        case Section::Button:
            clear("can");
            break;
        case Section::Hud:
            break;
    }
    if (item.node >= 0)
        clear("rect");
}

// Writes the heads-up values as one flat object of names, without record keys. Records that are on
// go first and claim their names; a delta then writes nulls for names that went off or left and
// that nobody claimed.
void View::WriteHud(ViewWriter& out, bool full) {
    const int s = static_cast<int>(Section::Hud);
    // Records that left have no place among the changed ones, so their names are asked about
    // separately.
    if (!full && changedIn_[s] == 0 && hudGone_.empty())
        return;
    // A name two records declare is written once, the first record's.
    std::uint64_t written = 0;
    auto fresh = [&](std::uint8_t name) {
        // Names past the limit have no bit to remember them by and are written each time they come
        // up.
        if (name >= kHudNames)
            return true;
        const std::uint64_t bit = std::uint64_t{1} << name;
        if (written & bit)
            return false;
        written |= bit;
        return true;
    };
    out.Key("hud");
    out.BeginObject();
    for (std::uint32_t place : sections_[s]) {
        const Item& item = items_[place];
        if (!item.held)
            continue;
        const bool send = full || (item.changed & (kViewState | kViewNew));
        for (std::uint32_t i = 0; i < item.stateCount; ++i) {
            // fresh must be asked before send, since it claims the name. If two records on the
            // heads-up display both declare a name and only the second changed, the first still
            // claims it and the second's value is not written over it.
            if (!fresh(hudNameOf_[item.states + i]) || !send)
                continue;
            const StateInfo& state = *stateRefs_[item.states + i];
            out.Key(state.name);
            const std::int64_t v = values_[item.first + 1 + i];
            // Heads-up values start at place 1, right behind the on flag; their records hold no
            // pose or rectangle.
            if (v == kViewNaN)
                out.Null();
            else
                out.Fixed(v, ViewStateDecimals(state));
        }
    }
    if (!full) {
        // Values whose record went off or left.
        for (std::uint32_t place : sections_[s]) {
            const Item& item = items_[place];
            // A record that is off and carries value marks went off since the last Frame or is
            // new; one that was already off then has no marks left and adds nothing.
            if (!item.held && (item.changed & kViewValues))
                for (std::uint32_t i = 0; i < item.stateCount; ++i)
                    if (fresh(hudNameOf_[item.states + i])) {
                        out.Key(stateRefs_[item.states + i]->name);
                        out.Null();
                    }
        }
        // hudGoneNames_ runs parallel to hudGone_ and gives the number each name got in
        // NameHudStates.
        for (size_t g = 0; g < hudGone_.size(); ++g)
            if (fresh(hudGoneNames_[g])) {
                out.Key(*hudGone_[g]);
                out.Null();
            }
    }
    out.EndObject();
}

// Reads the log from the mark on and then moves the mark, so each Frame reports the sounds since
// the one before. Sounds are events and have no record or marks, which is why their positions are
// quantised right here.
void View::WriteSounds(ViewWriter& out) {
    const SoundLog& log = runtime_.Service<SoundLog>();
    if (log.Last() == soundsSeen_)
        return;
    out.Key("sounds");
    out.BeginArray();
    log.ForEachSince(soundsSeen_, [&](const SoundLog::Event& event) {
        out.BeginObject();
        out.Key("clip");
        out.String(event.clip);
        out.Key("source");
        if (event.source)
            out.Id(event.source);
        else
            out.String("");
        out.Key("p");
        out.BeginArray();
        for (int i = 0; i < 3; ++i)
            out.Fixed(ViewQuantise(event.position[i], 100.0f), 2);
        out.EndArray();
        out.EndObject();
    });
    out.EndArray();
    // Moved only after the events have been written, since ForEachSince starts from the old mark.
    soundsSeen_ = log.Last();
}

}  // namespace mirewind::engine
