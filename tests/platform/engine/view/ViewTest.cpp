/*
 * Checks the view's messages against a small hall whose contents are known, then the reader and
 * the writer of those messages on their own. The fixture builds the hall and steps once; a test
 * takes a first, full frame from a View, changes the world, steps, and compares the next frame,
 * which holds only differences. Many cases write more changes in one frame than a change clock
 * keeps, or write by another route than the setter, since a change that goes untold would be
 * missing from the delta. Where a ViewState takes part, the messages must reach it in order, a
 * full one first.
 */
#include "platform/engine/view/View.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

#include "../EngineFixture.h"
#include "platform/engine/ChangeClock.h"
#include "platform/engine/Registry.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/view/ViewState.h"
#include "platform/engine/view/ViewWriter.h"

namespace mirewind::engine {
namespace {

using json = nlohmann::json;

// Its fields are plain and written directly, with no tick of a clock, so the view has to find
// their changes by itself, unlike those of the latch below.
class ViewTestDoor : public Component {
    MW_REFLECTED(ViewTestDoor, Component)
  public:
    bool open = false;
    float creak = 0.0f;
};

MW_REGISTER(ViewTestDoor) {
    type.Shows("door", "box")
        .State("open", &ViewTestDoor::open)
        .State("creak", &ViewTestDoor::creak);
}

class ViewTestCounter : public Component {
    MW_REFLECTED(ViewTestCounter, Component)
  public:
    int lives = 3;
};

MW_REGISTER(ViewTestCounter) {
    // The kind "hud" sends the states to the message's "hud" section under their own names, with
    // no record among the things.
    type.Shows("hud", "none").State("lives", &ViewTestCounter::lives);
}

// A latch that tells of its state: the view reads it only when the state clock names it.
class ViewTestLatch : public Component {
    MW_REFLECTED(ViewTestLatch, Component)
  public:
    bool Shut() const { return shut_; }
    void SetShut(bool value) {
        // Writing the same value ticks nothing, so a test that wants many ticks has to flip the
        // value each time.
        if (value == shut_)
            return;
        shut_ = value;
        StateClock::Tick(Id());
    }

  private:
    bool shut_ = false;
};

MW_REGISTER(ViewTestLatch) {
    type.Shows("latch", "point").State("shut", &ViewTestLatch::Shut).TellsState();
    // The field goes through the getter and setter, not the bare member, so a value read from data
    // reaches SetShut and ticks the clock as well.
    type.Field("shut", &ViewTestLatch::Shut, &ViewTestLatch::SetShut);
}

// A hall with a door in a wall, a crate, and a screen canvas with a label, a bar and a button.
class ViewTest : public test::EngineTest {
  protected:
    // The tests rely on the exact places and sizes set here: their expected boxes and rectangles
    // are worked out from them. The closing step gives the new objects a frame before any view
    // reads them.
    ViewTest() {
        world.OpenScene("Hall");
        GameObject& doorObject = world.CreateObject("Door");
        doorObject.transform().SetPosition({3.5f, 0.0f, 12.0f});
        doorObject.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
        door = &doorObject.AddComponent<ViewTestDoor>();
        auto& doorBox = doorObject.AddComponent<BoxCollider>();
        doorBox.size = {1.0f, 2.0f, 0.1f};
        source = &doorObject.AddComponent<AudioSource>();
        // Without this the source could start by itself and add a sound event to deltas that are
        // compared whole.
        source->playOnAwake = false;
        crate = &world.CreateObject("Crate");
        crate->AddComponent<BoxCollider>();
        counter = &world.CreateObject("Lives").AddComponent<ViewTestCounter>();
        latch = &world.CreateObject("Latch").AddComponent<ViewTestLatch>();

        GameObject& canvasObject = world.CreateObject("Hud");
        canvasObject.AddComponent<RectTransform>();
        canvasObject.AddComponent<Canvas>();
        GameObject& labelObject = world.CreateObject("Label", &canvasObject);
        auto& labelRect = labelObject.AddComponent<RectTransform>();
        // Both anchors and the pivot sit at the top left, so the 200 by 40 label hangs from that
        // corner: on a 1080 high screen its lower edge is at 1080 - 40 = 1040, with Y counted
        // upwards.
        labelRect.SetAnchorMin({0.0f, 1.0f});
        labelRect.SetAnchorMax({0.0f, 1.0f});
        labelRect.SetPivot({0.0f, 1.0f});
        labelRect.SetSizeDelta({200.0f, 40.0f});
        label = &labelObject.AddComponent<Text>();
        label->SetText("03:12");
        GameObject& barObject = world.CreateObject("Bar", &canvasObject);
        barObject.AddComponent<RectTransform>();
        bar = &barObject.AddComponent<Image>();
        GameObject& buttonObject = world.CreateObject("Start", &canvasObject);
        buttonObject.AddComponent<RectTransform>();
        button = &buttonObject.AddComponent<Button>();
        rt.Step();
    }

    // The next frame's message, parsed.
    json Next(View& view) {
        // The step comes before the read, so a change made by the caller is settled and carries a
        // new frame number when the view looks at it.
        rt.Step();
        return json::parse(view.Frame());
    }

    ViewTestDoor* door = nullptr;
    AudioSource* source = nullptr;
    GameObject* crate = nullptr;
    ViewTestCounter* counter = nullptr;
    ViewTestLatch* latch = nullptr;
    Text* label = nullptr;
    Image* bar = nullptr;
    Button* button = nullptr;
};

// Records are keyed by the id of the component, not of its object, so a door and its box have
// separate entries; the object's id stands in their "obj" field.
std::string Id(const Component& c) {
    return c.Id().ToString();
}

// The full frame is checked field by field against the hall, then an idle step must give the exact
// text of a bare header. Comparing text and not parsed JSON also fixes the order of the header's
// keys and forbids empty sections.
TEST_F(ViewTest, TheFirstFrameShowsEveryKindInFullAndAnUnchangedFrameIsItsHeaderAlone) {
    View view(rt);
    const json full = json::parse(view.Frame());
    EXPECT_EQ(full["v"], 1);
    EXPECT_EQ(full["full"], 1);
    EXPECT_EQ(full["scenes"], json::array({"Hall"}));
    EXPECT_EQ(full["screen"], json::array({1920, 1080}));

    const json& thing = full["things"][Id(*door)];
    EXPECT_EQ(thing["kind"], "door");
    EXPECT_EQ(thing["shape"], "box");
    EXPECT_EQ(thing["type"], "ViewTestDoor");
    EXPECT_EQ(thing["name"], "Door");
    EXPECT_EQ(thing["obj"], door->gameObject().Id().ToString());
    EXPECT_EQ(thing["on"], 1);
    EXPECT_EQ(thing["p"], json::parse("[3.5,0,12]"));
    EXPECT_EQ(thing["yaw"], 90);
    EXPECT_EQ(thing["st"], json::parse(R"({"open":0,"creak":0})"));

    const json& box = full["colliders"][Id(*door->gameObject().GetComponent<BoxCollider>())];
    EXPECT_EQ(box["shape"], "box");
    EXPECT_EQ(box["trigger"], 0);
    EXPECT_EQ(box["on"], 1);
    EXPECT_EQ(box["obj"], thing["obj"]) << "a thing and its collider share their object";
    // Turned a quarter about Y, the door's box runs along Z.
    EXPECT_EQ(box["lo"], json::parse("[3.45,-1,11.5]"));
    // The half sizes 0.5, 1 and 0.05 trade X for Z in the turn: 3.5 + 0.05 = 3.55, 0 + 1 = 1 and
    // 12 + 0.5 = 12.5.
    EXPECT_EQ(box["hi"], json::parse("[3.55,1,12.5]"));

    EXPECT_EQ(full["hud"], json::parse(R"({"lives":3})"));
    EXPECT_FALSE(full["things"].contains(Id(*counter))) << "heads-up values are not things";

    const std::string canvas = Id(*label->gameObject().Parent()->GetComponent<Canvas>());
    EXPECT_EQ(full["canvases"][canvas]["world"], 0);
    const json& text = full["texts"][Id(*label)];
    EXPECT_EQ(text["text"], "03:12");
    EXPECT_EQ(text["canvas"], canvas);
    EXPECT_EQ(text["color"], "#000000ff");
    // Pinned to the top left corner of the screen, 200 by 40.
    EXPECT_EQ(text["rect"], json::parse("[0,1040,200,40]"));
    EXPECT_EQ(full["images"][Id(*bar)]["fill"], 1);
    EXPECT_EQ(full["buttons"][Id(*button)]["can"], 1);
    // The button keeps its default layout, 100 by 100 about the middle of the screen: 1920 / 2 -
    // 50 = 910 and 1080 / 2 - 50 = 490.
    EXPECT_EQ(full["buttons"][Id(*button)]["rect"], json::parse("[910,490,100,100]"));

    rt.Step();
    EXPECT_EQ(view.Frame(),
              "{\"frame\":" + std::to_string(rt.GetTime().FrameCount()) + ",\"time\":0.25}");
}

// What changes in a frame is sent as the fields that changed, and nothing else.
TEST_F(ViewTest, ADeltaCarriesTheChangedFieldsOfTheRecordsThatChanged) {
    // Each change, and the whole delta of its frame but for the header.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<json()> delta;
    };
    // Builds the delta of a single record, {section: {id: fields}}, so that a case states only the
    // fields it expects.
    auto record = [](const char* section, const Component& c, const char* fields) {
        json out;
        out[section][Id(c)] = json::parse(fields);
        return out;
    };
    const auto& doorBox = *door->gameObject().GetComponent<BoxCollider>();
    // The cases run in this order on one view and each starts from what the earlier ones left: the
    // door moved to Z 13 here is still there when it comes back near the end. Moving or dropping a
    // case changes what later ones must expect.
    const Case cases[] = {
        {"a door opens", [&] { door->open = true; },
         [&] { return record("things", *door, R"({"st":{"open":1,"creak":0}})"); }},
        {"a state below its precision is not sent", [&] { door->creak = 0.0004f; },
         [] { return json::object(); }},
        {"a door moves, and its box with it",
         [&] {
             door->gameObject().transform().SetPosition({3.5f, 0.0f, 13.0f});
         },
         [&] {
             // Only the position is sent: the yaw and the states did not change. Within a position
             // all three numbers are sent, though only Z differs.
             json out = record("things", *door, R"({"p":[3.5,0,13]})");
             out.merge_patch(
                 record("colliders", doorBox, R"({"lo":[3.45,-1,12.5],"hi":[3.55,1,13.5]})"));
             return out;
         }},
        {"a text changes", [&] { label->SetText("03:11"); },
         [&] { return record("texts", *label, R"({"text":"03:11"})"); }},
        {"a button can no longer be pressed", [&] { button->SetInteractable(false); },
         [&] { return record("buttons", *button, R"({"can":0})"); }},
        {"a bar empties", [&] { bar->SetFillAmount(0.25f); },
         [&] { return record("images", *bar, R"({"fill":0.25})"); }},
        {"a label is hidden: an off record holds no values",
         [&] { label->gameObject().SetActive(false); },
         [&] {
             // Null tells the reader to drop the field. The names that identify a record are not
             // dropped, so they need not be sent again when it returns.
             return record("texts", *label,
                           R"({"on":0,"color":null,"size":null,"rect":null,"text":null})");
         }},
        {"what changes while it is off is not sent", [&] { label->SetText("03:10"); },
         [] { return json::object(); }},
        {"and it comes back whole", [&] { label->gameObject().SetActive(true); },
         [&] {
             // The text is the one set while the label was off, so the values are read anew on
             // return and not restored from before.
             return record(
                 "texts", *label,
                 R"({"on":1,"color":"#000000ff","size":14,"rect":[0,1040,200,40],"text":"03:10"})");
         }},
        {"a door is put away, and its box with it", [&] { door->gameObject().SetActive(false); },
         [&] {
             json out = record("things", *door, R"({"on":0,"p":null,"yaw":null,"st":null})");
             // This has to be update and not merge_patch, which takes a null as an order to remove
             // the key and would lose the nulls expected here. The sections differ, so update
             // overwrites nothing.
             out.update(record("colliders", doorBox,
                               R"({"on":0,"lo":null,"hi":null,"trigger":null,"layer":null})"));
             return out;
         }},
        {"it shuts while it is away", [&] { door->open = false; }, [] { return json::object(); }},
        {"and comes back shut", [&] { door->gameObject().SetActive(true); },
         [&] {
             // The creak is still 0.0004 in the door but is written as 0, the same rounding that
             // kept it out of the earlier delta.
             json out = record("things", *door,
                               R"({"on":1,"p":[3.5,0,13],"yaw":90,"st":{"open":0,"creak":0}})");
             out.merge_patch(record(
                 "colliders", doorBox,
                 R"({"on":1,"lo":[3.45,-1,12.5],"hi":[3.55,1,13.5],"trigger":0,"layer":0})"));
             return out;
         }},
        {"a life is lost", [&] { counter->lives = 2; },
         [] { return json::parse(R"({"hud":{"lives":2}})"); }},
    };
    View view(rt);
    // Takes the full frame out of the way; otherwise the first case would be compared with the
    // whole hall.
    view.Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        json delta = Next(view);
        // The header differs with each frame, so it is taken off; the rest is compared whole, and
        // a field too many fails as surely as one missing.
        delta.erase("frame");
        delta.erase("time");
        EXPECT_EQ(delta, c.delta());
    }
}

// The scene loader's part for a field written from data: nothing to resolve here.
class ViewTestFields : public ReadContext, public CopyContext {
  public:
    std::string errors;
    // Errors are gathered instead of thrown, and the test expects the text to be empty after each
    // case, so a field that refuses its value is seen there.
    void Error(const std::string& path, const std::string& message) override {
        errors += path + ": " + message + "\n";
    }
    void ResolveObject(const json&, const std::string& path,
                       std::function<std::string(GameObject*)>) override {
        Error(path, "no objects here");
    }
    std::shared_ptr<Asset> FindAsset(const TypeInfo&, std::string_view) override { return nullptr; }
    // Objects map to themselves, since source and copy live in the same world as far as these
    // cases go.
    GameObject* Map(GameObject* source) override { return source; }
};

// The view reads an interface element, or a state of a type that tells of its states, only
// when it is told it changed: every way a field is written must tell it.
TEST_F(ViewTest, AFieldWrittenAnyWayIsInTheNextDelta) {
    ViewTestFields fields;
    // Scene files and scenario verbs write a field through its registry entry.
    auto read = [&](Component& c, const char* field, const json& value) {
        // The result of FindField is used unchecked, so the name must be one that the component's
        // type has registered.
        c.Type().FindField(field)->read(c, value, fields, field);
    };
    auto labelRect = [&] { return label->gameObject().GetComponent<RectTransform>(); };
    BoxCollider& crateBox = *crate->GetComponent<BoxCollider>();
    // The written return type matters: a deduced one would be a BoxCollider by value, and the
    // function wants a reference to the component in the world.
    auto crateRecord = [&]() -> const Component& { return crateBox; };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<const Component&()> record;
        const char* section;
        const char* field;
        json value;
    };
    const Case cases[] = {
        {"a setter", [&] { label->SetText("04:00"); }, [&]() -> const Component& { return *label; },
         "texts", "text", "04:00"},
        {"a field read from data", [&] { read(*label, "text", "05:00"); },
         [&]() -> const Component& { return *label; }, "texts", "text", "05:00"},
        {"a colour read from data",
         [&] {
             read(*bar, "color", json::array({1, 0, 0, 1}));
         },
         [&]() -> const Component& { return *bar; }, "images", "color", "#ff0000ff"},
        {"a flag read from data", [&] { read(*button, "interactable", false); },
         [&]() -> const Component& { return *button; }, "buttons", "can", 0},
        {"a template's value copied",
         [&] {
             Image source;
             source.SetFillAmount(0.25f);
             // The loose image only lends its value; the write happens on the bar, so the bar's
             // record is the one expected to change.
             Image::StaticType().FindField("fillAmount")->copy(source, *bar, fields);
         },
         [&]() -> const Component& { return *bar; }, "images", "fill", 0.25},
        {"a layout read from data, which moves the element",
         [&] {
             // The write is on the layout but the record is the text's, so the change must reach
             // the element that is drawn with it. From its top left pivot the label only grows to
             // the right: X stays 0 and Y stays 1040.
             read(*labelRect(), "sizeDelta", json::array({300, 40}));
         },
         [&]() -> const Component& { return *label; }, "texts", "rect",
         json::array({0, 1040, 300, 40})},
        {"a told state's setter", [&] { latch->SetShut(true); },
         [&]() -> const Component& { return *latch; }, "things", "st", json{{"shut", 1}}},
        {"a told state read from data", [&] { read(*latch, "shut", true); },
         [&]() -> const Component& { return *latch; }, "things", "st", json{{"shut", 1}}},
        {"a told state, and more changes than the state clock remembers",
         [&] {
             auto& other = world.CreateObject("Other").AddComponent<ViewTestLatch>();
             // The latch changes first, so its tick is the oldest of 41. The loop flips the other
             // latch at each turn, from true at 0 to false at 39, because an equal value would not
             // tick.
             latch->SetShut(true);
             for (int i = 0; i < 40; ++i)
                 other.SetShut(i % 2 == 0);
         },
         [&]() -> const Component& { return *latch; }, "things", "st", json{{"shut", 1}}},
        {"a canvas hidden, with no field written",
         [&] { label->gameObject().Parent()->SetActive(false); },
         [&]() -> const Component& { return *label; }, "texts", "on", 0},
        {"more changes in a frame than the interface clock remembers",
         [&] {
             // The bar is written before the 40 texts, which alternate so that each differs from
             // the last; the bar's change must be sent although newer ones crowd it out.
             bar->SetFillAmount(0.5f);
             for (int i = 0; i < 40; ++i)
                 label->SetText(i % 2 ? "odd" : "even");
         },
         [&]() -> const Component& { return *bar; }, "images", "fill", 0.5},
        {"a collider placed by the physics world",
         [&] {
             // The unit box about Z 4 begins at 4 - 0.5 = 3.5. Nothing is written on the collider
             // itself, only on its object's transform.
             crate->transform().SetPosition({0.0f, 0.0f, 4.0f});
         },
         crateRecord, "colliders", "lo", json::array({-0.5, -0.5, 3.5})},
        {"a trigger flag's setter", [&] { crateBox.SetTrigger(true); }, crateRecord, "colliders",
         "trigger", 1},
        {"a trigger flag read from data", [&] { read(crateBox, "isTrigger", true); }, crateRecord,
         "colliders", "trigger", 1},
        {"an object's layer", [&] { crate->SetLayer(4); }, crateRecord, "colliders", "layer", 4},
        {"a collider disabled", [&] { crateBox.SetEnabled(false); }, crateRecord, "colliders", "on",
         0},
        {"a trigger flag, and more colliders changed than the collider clock remembers",
         [&] {
             auto& doorBox = *door->gameObject().GetComponent<BoxCollider>();
             crateBox.SetTrigger(true);
             // The door's trigger starts false and turns at each pass, so these are 40 real
             // changes after the crate's one.
             for (int i = 0; i < 40; ++i)
                 doorBox.SetTrigger(i % 2 == 0);
         },
         crateRecord, "colliders", "trigger", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything the cases touch is put back first, so they do not depend on their order. A
        // new case that writes something else needs its own line here, or its value could already
        // be in place and leave nothing to send.
        label->gameObject().Parent()->SetActive(true);
        label->SetText("03:12");
        labelRect()->SetSizeDelta({200.0f, 40.0f});
        bar->SetFillAmount(1.0f);
        bar->SetColor(Color::White());
        button->SetInteractable(true);
        latch->SetShut(false);
        crate->transform().SetPosition({0.0f, 0.0f, 0.0f});
        crateBox.SetTrigger(false);
        crateBox.SetEnabled(true);
        crate->SetLayer(0);
        door->gameObject().GetComponent<BoxCollider>()->SetTrigger(false);
        // A new view for each case, made after the reset: its first frame takes in the starting
        // values, and the second can differ only by the case's change.
        View view(rt);
        Next(view);
        c.change();
        const json delta = Next(view);
        EXPECT_EQ(fields.errors, "");
        const std::string id = Id(c.record());
        // The delta is const, and indexing a const JSON object with a missing key is undefined, so
        // presence is checked first and failure ends the test.
        ASSERT_TRUE(delta.contains(c.section) && delta[c.section].contains(id)) << delta.dump();
        // One field is compared and not the whole delta, as several cases change other records
        // too.
        EXPECT_EQ(delta[c.section][id][c.field], c.value) << delta.dump();
        // The full frame must tell the same value as the delta, or a late viewer would see
        // something else than an early one.
        EXPECT_EQ(json::parse(view.Full())[c.section][id][c.field], c.value);
    }
}

// A thing's pose is read when a transform up its chain changed: after a new parent too, and
// when more transforms changed than the thread remembers.
TEST_F(ViewTest, AThingsPoseFollowsEveryTransformUpItsChain) {
    View view(rt);
    GameObject& arm = world.CreateObject("Arm");
    Next(view);
    const std::string id = Id(*door);
    // Gives null when the delta has no record for the door, which is how the checks below say that
    // it was not sent.
    auto pose = [&](const json& delta) {
        return delta.contains("things") && delta["things"].contains(id) ? delta["things"][id]["p"]
                                                                        : json();
    };

    // The arm stands at the origin and the door keeps its world place, so the pose sent before
    // still holds and nothing is due.
    door->gameObject().SetParent(&arm, true);
    EXPECT_EQ(pose(Next(view)), json()) << "kept where it was";
    // Only the parent is written. The door's own offset of Z 12 then gives 12 + 5 = 17, and 18
    // when the arm goes to 6.
    arm.transform().SetPosition({0.0f, 0.0f, 5.0f});
    EXPECT_EQ(pose(Next(view)), json::parse("[3.5,0,17]")) << "moved with its new parent";

    arm.transform().SetPosition({0.0f, 0.0f, 6.0f});
    // These moves come after the arm's, so it is the oldest change when the view looks for what
    // moved.
    for (int i = 0; i < 40; ++i)
        crate->transform().SetPosition({static_cast<float>(i), 0.0f, 0.0f});
    EXPECT_EQ(pose(Next(view)), json::parse("[3.5,0,18]")) << "among more changes than kept";

    door->gameObject().SetParent(nullptr, true);
    // This frame is thrown away: it only lets the view take in the new parent, so that the next
    // one shows the effect of the arm alone.
    Next(view);
    arm.transform().SetPosition({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(pose(Next(view)), json()) << "its old parent moves it no longer";
    door->gameObject().transform().SetPosition({1.0f, 0.0f, 18.0f});
    EXPECT_EQ(pose(Next(view)), json::parse("[1,0,18]"));
}

// Removal and creation share one frame here. The crate had only a collider record and the counter
// only heads-up values, yet both are named as gone.
TEST_F(ViewTest, WhatIsDestroyedLeavesTheViewAndWhatIsMadeComesInFull) {
    View view(rt);
    view.Frame();
    // The ids are taken while the components exist; after Destroy the pointers must not be used to
    // ask for them.
    const std::string crateBox = Id(*crate->GetComponent<BoxCollider>());
    const std::string counterId = Id(*counter);
    world.Destroy(*crate);
    world.Destroy(counter->gameObject());
    GameObject& lamp = world.CreateObject("Lamp");
    auto& lampDoor = lamp.AddComponent<ViewTestDoor>();
    const json delta = Next(view);
    // Arrays compare in order, so the ids are expected in the order in which the objects were
    // destroyed.
    EXPECT_EQ(delta["gone"], json::array({crateBox, counterId}));
    EXPECT_EQ(delta["hud"], json::parse(R"({"lives":null})")) << "its values are taken out";
    const json& made = delta["things"][Id(lampDoor)];
    EXPECT_EQ(made["name"], "Lamp");
    EXPECT_EQ(made["kind"], "door");
    EXPECT_EQ(made["st"]["open"], 0);
}

// Two sounds in one frame show both forms: one from a source, with the source's id and place, and
// one at a bare point, with an empty source. Both must arrive in the order they were started.
TEST_F(ViewTest, ASoundStartedIsAnEventOfItsFrameWithItsClipAndSource) {
    View view(rt);
    view.Frame();
    auto clip = std::make_shared<AudioClip>();
    clip->name = "door_open";
    clip->length = 1.0f;
    source->clip = clip;
    source->Play();
    AudioSource::PlayClipAtPoint(clip, {1.0f, 2.0f, 3.0f});
    json delta = Next(view);
    EXPECT_EQ(delta["sounds"],
              json::parse(R"([{"clip":"door_open","source":")" + Id(*source) +
                          R"(","p":[3.5,0,12]},{"clip":"door_open","source":"","p":[1,2,3]}])"));
    delta = Next(view);
    EXPECT_FALSE(delta.contains("sounds")) << "an event is sent once";
}

// The delta is checked twice: as a message, for its scenes and the number of ids gone, and by what
// a state holds after applying it.
TEST_F(ViewTest, ASceneChangeSaysTheNewScenesAndTakesTheOldRecordsAway) {
    content.Scene("Yard",
                  R"({"objects": [{"name": "Gate", "components": [{"type": "ViewTestDoor"}]}]})");
    View view(rt);
    ViewState state;
    ASSERT_TRUE(state.Apply(view.Frame()));
    ASSERT_TRUE(rt.Scenes().LoadNow("Yard"));
    rt.Step();
    const std::string delta(view.Frame());
    ASSERT_TRUE(state.Apply(delta));
    const json parsed = json::parse(delta);
    EXPECT_EQ(parsed["scenes"], json::array({"Yard"}));
    // A floor and not an exact count: the hall's door, latch, two boxes, counter, canvas, label,
    // bar and button come to nine.
    EXPECT_TRUE(parsed["gone"].size() >= 8u) << delta;
    // Only the new scene's gate is left. An id missing from "gone" would stay in the state for
    // good and show up here.
    EXPECT_EQ(state.Document()["things"].size(), 1u) << state.Document().dump();
    EXPECT_TRUE(state.Document()["hud"].empty());
    EXPECT_EQ(state.Document()["texts"].size(), 0u);
}

// A viewer that joins late gets the whole view and goes on with the deltas; both end where
// one that saw the stream from the start is.
TEST_F(ViewTest, AFullFrameForALateViewerAgreesWithTheStream) {
    View view(rt);
    ViewState early, late;
    ASSERT_TRUE(early.Apply(view.Frame()));
    door->open = true;
    rt.Step();
    ASSERT_TRUE(early.Apply(view.Frame()));
    // Full is asked for in the same frame as the last delta and must not use up changes: the next
    // delta has to fit both viewers.
    ASSERT_TRUE(late.Apply(view.Full()));
    label->SetText("gone");
    world.Destroy(*crate);
    rt.Step();
    const std::string delta(view.Frame());
    ASSERT_TRUE(early.Apply(delta));
    ASSERT_TRUE(late.Apply(delta));
    EXPECT_EQ(early.FullFrame(), late.FullFrame());
    // No step is taken before this read, so the new view describes the very frame at which the
    // other two stand.
    View fresh(rt);
    ViewState reread;
    ASSERT_TRUE(reread.Apply(fresh.Frame()));
    EXPECT_EQ(early.FullFrame(), reread.FullFrame());
}

// Messages are refused first on an empty state, with the exact reason, and then on a filled one,
// where the full frame must come out unchanged.
TEST(ViewStateTest, RefusesWhatIsNotAViewFrameAndKeepsItsState) {
    const char* refused[][2] = {
        {"not json", "a view frame is not JSON"},
        {"[1,2]", "a view frame is a JSON object"},
        {R"({"time":1})", "a view frame has an integer \"frame\""},
        {R"({"frame":2,"things":{}})", "a delta came before any full frame"},
    };
    ViewState state;
    for (const auto& [message, reason] : refused) {
        std::string error;
        EXPECT_FALSE(state.Apply(message, &error)) << message;
        EXPECT_EQ(error, reason);
    }
    // The same state that refused four messages accepts this one, so a refusal leaves it usable.
    ASSERT_TRUE(state.Apply(R"({"v":1,"full":1,"frame":1,"things":{"4.1":{"on":1}}})"));
    const std::string before = state.FullFrame();
    // Each has a valid header and a section of the wrong shape. In the last one the change of "on"
    // to 0 is good and only "sounds" is wrong, so a reader that applied sections as it went would
    // be caught with half a message taken in.
    const char* broken[] = {
        R"({"frame":2,"things":[]})",  R"({"frame":2,"things":{"4.1":3}})",
        R"({"frame":2,"gone":"4.1"})", R"({"frame":2,"gone":[4]})",
        R"({"frame":2,"hud":[]})",     R"({"frame":2,"things":{"4.1":{"on":0}},"sounds":{}})",
    };
    for (const char* message : broken) {
        std::string error;
        EXPECT_FALSE(state.Apply(message, &error)) << message;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(state.FullFrame(), before) << message;
    }
}

// Expected texts are compared byte by byte, and the mixed object is also parsed back, so the
// escapes are proved readable by another JSON reader.
TEST(ViewWriterTest, WritesFixedPointNumbersAndEscapedStrings) {
    // The value is scaled / 10^decimals with trailing zeros dropped: 1050 at 3 is 1.05 and 700 at
    // 2 is 7, without a point. The sign must survive a zero whole part, as in -0.03, and the
    // lowest int64 has no positive counterpart in its type, so plain negation would overflow.
    const struct {
        std::int64_t scaled;
        int decimals;
        const char* text;
    } numbers[] = {
        {1234, 2, "12.34"}, {-3, 2, "-0.03"}, {700, 2, "7"},
        {1050, 3, "1.05"},  {-1000, 3, "-1"}, {0, 2, "0"},
        {42, 0, "42"},      {5, 1, "0.5"},    {INT64_MIN, 3, "-9223372036854775.808"},
    };
    ViewWriter out;
    for (const auto& n : numbers) {
        // One writer serves all rows, so Clear must leave nothing of the last number behind.
        out.Clear();
        out.Fixed(n.scaled, n.decimals);
        EXPECT_EQ(out.Text(), n.text) << n.scaled << " at " << n.decimals;
    }
    out.Clear();
    out.BeginObject();
    out.Key("say");
    out.String("a \"door\"\\\n\x01");
    out.Key("list");
    // The caller writes no commas: the writer puts them between keys and elements, also after a
    // nested array opens.
    out.BeginArray();
    out.Int(1);
    out.Colour(0xff8000ffu);
    out.EndArray();
    out.EndObject();
    EXPECT_EQ(out.Text(), R"({"say":"a \"door\"\\\n\u0001","list":[1,"#ff8000ff"]})");
    EXPECT_EQ(json::parse(out.Text())["say"], "a \"door\"\\\n\x01");
    // Escapes at either end of a run and between runs, and ids as two numbers.
    const struct {
        const char* text;
        const char* written;
    } strings[] = {{"", R"("")"},
                   {"\tdoor", R"("\tdoor")"},
                   {"door\"", R"("door\"")"},
                   {"a\\b\rc", R"("a\\b\rc")"},
                   {"\x1f\x1f", R"("\u001f\u001f")"}};
    for (const auto& s : strings) {
        out.Clear();
        out.String(s.text);
        EXPECT_EQ(out.Text(), s.written);
    }
    out.Clear();
    out.BeginArray();
    // An id is a quoted string with a point between its two numbers, while the integer after it
    // stays a bare number even at the lowest int64.
    out.Id(ObjectId{41, 7});
    out.Int(INT64_MIN);
    out.EndArray();
    EXPECT_EQ(out.Text(), R"(["41.7",-9223372036854775808])");
}

}  // namespace
}  // namespace mirewind::engine
