/*
 * Checks buttons, images, texts and rectangles of the interface. The button tests wire clicks to a
 * receiver that writes down each call, then compare the whole record, so a missing, extra or
 * misplaced call fails. Bindings are built in code or read from JSON, with a table standing in for
 * the scene when target names are resolved. The layout test builds a chain of parents and checks
 * each size against the anchors and size deltas that produce it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"

namespace mirewind::engine {
namespace {

// Writes down every operation a click reaches, with its argument.
class UiTestReceiver : public Component {
    MW_REFLECTED(UiTestReceiver, Component)
  public:
    std::vector<std::string> calls;

    void Ping() { calls.push_back("Ping"); }
    void TakeInt(int v) { calls.push_back("TakeInt " + std::to_string(v)); }
    // std::to_string prints a float with six decimals, so 2.5 is recorded as "TakeFloat 2.500000".
    void TakeFloat(float v) { calls.push_back("TakeFloat " + std::to_string(v)); }
    void TakeBool(bool v) { calls.push_back(v ? "TakeBool true" : "TakeBool false"); }
    void TakeString(std::string v) { calls.push_back("TakeString " + v); }
    // A null object is recorded as "none", so the call still leaves a trace.
    void TakeObject(GameObject* v) { calls.push_back("TakeObject " + (v ? v->Name() : "none")); }
};

MW_REGISTER(UiTestReceiver) {
    // Bindings reach a method by the name given here, so these strings must match the ones used in
    // the tests and in their JSON.
    type.Operation("Ping", &UiTestReceiver::Ping)
        .Operation("TakeInt", &UiTestReceiver::TakeInt)
        .Operation("TakeFloat", &UiTestReceiver::TakeFloat)
        .Operation("TakeBool", &UiTestReceiver::TakeBool)
        .Operation("TakeString", &UiTestReceiver::TakeString)
        .Operation("TakeObject", &UiTestReceiver::TakeObject);
}

ButtonBinding Bind(GameObject& target, std::string operation,
                   ButtonArgument kind = ButtonArgument::None) {
    // Only the kind of argument is set here. A caller that passes a kind other than None fills the
    // matching argument field itself before adding the binding.
    ButtonBinding b;
    b.target = Ref<GameObject>(&target);
    b.operation = std::move(operation);
    b.argumentKind = kind;
    return b;
}

// A start button wired to a title object, detached from any world.
struct TitleButton {
    // The objects come before the references because members initialise in order, and each
    // reference is to a component added to one of them. The references are good only while these
    // pointers keep the objects alive.
    std::shared_ptr<GameObject> buttonObject = std::make_shared<GameObject>("Start");
    std::shared_ptr<GameObject> title = std::make_shared<GameObject>("Title");
    Button& button = buttonObject->AddComponent<Button>();
    UiTestReceiver& receiver = title->AddComponent<UiTestReceiver>();
};

// Resolves object paths against a fixed table, as the scene loader does against a scene.
class TableContext : public ReadContext {
  public:
    std::map<std::string, GameObject*> objects;
    std::vector<std::string> errors;

    void Error(const std::string& path, const std::string& message) override {
        errors.push_back(path + ": " + message);
    }
    void ResolveObject(const nlohmann::json& ref, const std::string& path,
                       std::function<std::string(GameObject*)> assign) override {
        // The reference must be a JSON string; get throws on another type. An unknown name is
        // recorded as an error and assign is not called.
        auto it = objects.find(ref.get<std::string>());
        if (it == objects.end()) {
            Error(path, "unresolved");
            return;
        }
        // The callback reports a refusal by returning a non-empty message, which is recorded under
        // the same path.
        if (auto error = assign(it->second); !error.empty())
            Error(path, error);
    }
    std::shared_ptr<Asset> FindAsset(const TypeInfo&, std::string_view) override { return nullptr; }
};

TEST(ButtonTest, ClickRunsListenersThenEveryBindingWithItsArgument) {
    TitleButton t;
    // A second receiver on the same object shows that a binding reaches each component that has
    // the operation, not just the first.
    auto& second = t.title->AddComponent<UiTestReceiver>();
    // The listener writes to the first receiver only, which is why the two records differ by that
    // one entry at the end.
    t.button.AddListener([&t] { t.receiver.calls.push_back("listener"); });

    t.button.onClick.push_back(Bind(*t.title, "Ping"));
    auto withInt = Bind(*t.title, "TakeInt", ButtonArgument::Int);
    withInt.intArgument = 7;
    auto withFloat = Bind(*t.title, "TakeFloat", ButtonArgument::Float);
    withFloat.floatArgument = 2.5f;
    auto withBool = Bind(*t.title, "TakeBool", ButtonArgument::Bool);
    withBool.boolArgument = true;
    auto withString = Bind(*t.title, "TakeString", ButtonArgument::String);
    withString.stringArgument = "stage 3";
    auto withObject = Bind(*t.title, "TakeObject", ButtonArgument::Object);
    withObject.objectArgument = Ref<GameObject>(t.buttonObject.get());
    t.button.onClick.insert(t.button.onClick.end(),
                            {withInt, withFloat, withBool, withString, withObject});

    EXPECT_TRUE(t.button.Click());

    const std::vector<std::string> bound = {
        "Ping",          "TakeInt 7",          "TakeFloat 2.500000",
        "TakeBool true", "TakeString stage 3", "TakeObject Start"};
    // Listeners run before bindings, so the first record is "listener" followed by the six bound
    // calls in the order they were added.
    std::vector<std::string> expected = {"listener"};
    expected.insert(expected.end(), bound.begin(), bound.end());
    EXPECT_EQ(t.receiver.calls, expected);
    EXPECT_EQ(second.calls, bound);
}

TEST(ButtonTest, BindingsReadFromSceneData) {
    TitleButton t;
    TableContext ctx;
    // The key has to equal the "target" string in the JSON below, since the table is searched by
    // exact name.
    ctx.objects["Title"] = t.title.get();
    auto data = nlohmann::json::parse(R"({
        "interactable": true,
        "onClick": [
            {"target": "Title", "operation": "Ping"},
            {"target": "Title", "operation": "TakeInt", "argumentKind": "int", "intArgument": 4}
        ]
    })");
    ReadFields(Button::StaticType(), t.button, data, ctx, "Start/Button");
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(ctx.errors.empty()) << ctx.errors.front();

    EXPECT_TRUE(t.button.Click());
    // The first binding gives no argumentKind and is called without an argument; the second passes
    // its intArgument of 4.
    EXPECT_EQ(t.receiver.calls, (std::vector<std::string>{"Ping", "TakeInt 4"}));
}

TEST(ButtonTest, IgnoredClickCallsNothing) {
    struct Case {
        const char* name;
        std::function<void(TitleButton&)> prepare;
    };
    const Case cases[] = {
        {"not interactable", [](TitleButton& t) { t.button.SetInteractable(false); }},
        {"disabled", [](TitleButton& t) { t.button.SetEnabled(false); }},
        {"inactive object", [](TitleButton& t) { t.buttonObject->SetActive(false); }},
    };
    // Each case gets a fresh button, so a state set by one can't be what silences the next. The
    // listener and binding are in place before the state changes, so an empty record means the
    // click was ignored and not that nothing was wired.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TitleButton t;
        t.button.AddListener([&t] { t.receiver.calls.push_back("listener"); });
        t.button.onClick.push_back(Bind(*t.title, "Ping"));
        c.prepare(t);

        EXPECT_FALSE(t.button.Click());
        EXPECT_TRUE(t.receiver.calls.empty());
    }
}

TEST(ButtonTest, BrokenBindingWarnsAndTheRestStillRun) {
    TitleButton t;
    auto gone = std::make_shared<GameObject>("Gone");
    t.button.onClick = {Bind(*t.title, "OnClickMissing"), Bind(*gone, "Ping"),
                        Bind(*t.title, "Ping")};
    // This drops the only owner, so the second binding is left with a reference to a destroyed
    // object when the click comes.
    gone.reset();
    LogCapture log;

    EXPECT_TRUE(t.button.Click());

    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Button \"Start\": no component on \"Title\" has the operation "
                             "\"OnClickMissing\""));
    // Bindings are counted from zero: the missing operation is number 0, the lost target number 1,
    // and the working "Ping" still runs after both.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "click binding 1 has no target object"));
    EXPECT_EQ(t.receiver.calls, std::vector<std::string>{"Ping"});
}

TEST(ButtonTest, ListenerThatRewiresTheButtonDoesNotDisturbTheClick) {
    TitleButton t;
    t.button.onClick.push_back(Bind(*t.title, "Ping"));
    // The listener empties both lists in the middle of the click. The first click must still run
    // the "Ping" it started with, and must not run the listener added meanwhile. The second click
    // sees the new wiring, so it adds only "late listener".
    t.button.AddListener([&t] {
        t.button.RemoveAllListeners();
        t.button.onClick.clear();
        t.button.AddListener([&t] { t.receiver.calls.push_back("late listener"); });
    });

    EXPECT_TRUE(t.button.Click());
    EXPECT_EQ(t.receiver.calls, std::vector<std::string>{"Ping"});
    EXPECT_TRUE(t.button.Click());
    EXPECT_EQ(t.receiver.calls, (std::vector<std::string>{"Ping", "late listener"}));
}

TEST(ImageTest, FillAmountIsClampedToItsRange) {
    struct Case {
        float in;
        float out;
    };
    // Values outside 0 to 1 go to the nearer end, infinity included. NaN compares false with both
    // bounds, so a plain comparison would let it through; it has to come out as 0.
    const Case cases[] = {{-0.5f, 0.0f},
                          {0.0f, 0.0f},
                          {0.25f, 0.25f},
                          {1.0f, 1.0f},
                          {3.0f, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f}};
    auto go = std::make_shared<GameObject>("Bar");
    auto& image = go->AddComponent<Image>();
    const OperationInfo* byName = Image::StaticType().FindOperation("SetFillAmount");
    ASSERT_NE(byName, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        image.SetFillAmount(c.in);
        EXPECT_EQ(image.FillAmount(), c.out);
        // Moves the amount to a value that is no case's result, so the call by name can't pass on
        // what the direct call left behind.
        image.SetFillAmount(0.5f);
        byName->call(image, c.in);
        EXPECT_EQ(image.FillAmount(), c.out);
    }
}

TEST(ImageTest, FillAmountFromSceneDataIsClampedWhenEnabled) {
    Runtime rt;
    auto bar = std::make_shared<GameObject>("Bar");
    auto& image = bar->AddComponent<Image>();
    image.SetFillAmount(1.7f);
    rt.GetWorld().AddRoots(rt.GetWorld().OpenScene("Hud"), {bar});
    EXPECT_EQ(image.FillAmount(), 1.0f);
}

TEST(TextTest, SetTextByName) {
    auto go = std::make_shared<GameObject>("Coins");
    auto& text = go->AddComponent<Text>();
    go->SendMessage("SetText", std::string("1,234,567"));
    EXPECT_EQ(text.GetText(), "1,234,567");
}

TEST(RectTransformTest, RectFollowsAnchorsOfTheParentRect) {
    Runtime run;  // the screen is its runtime's
    RectTransform::SetScreenSize(1280, 720);
    auto canvas = std::make_shared<GameObject>("Canvas");
    canvas->AddComponent<Canvas>();
    // The canvas rectangle gets no anchors or size of its own; it takes the screen size, 1280 by
    // 720.
    auto& canvasRect = canvas->AddComponent<RectTransform>();
    auto panel = std::make_shared<GameObject>("Panel");
    panel->SetParent(canvas.get());
    auto& panelRect = panel->AddComponent<RectTransform>();
    panelRect.SetAnchorMin({0, 0});
    panelRect.SetAnchorMax({1, 1});
    // With anchors at opposite corners the size delta is added to the parent's size: 1280 - 80 =
    // 1200 and 720 - 20 = 700.
    panelRect.SetSizeDelta({-80, -20});
    auto half = std::make_shared<GameObject>("Half");
    half->SetParent(panel.get());
    auto& halfRect = half->AddComponent<RectTransform>();
    halfRect.SetAnchorMin({0, 0});
    halfRect.SetAnchorMax({0.5f, 1});
    // The anchors span half the panel's width and its full height, and the delta adds nothing: 0.5
    // * 1200 = 600 by 700.
    halfRect.SetSizeDelta({0, 0});
    auto fixed = std::make_shared<GameObject>("Fixed");
    fixed->SetParent(half.get());
    auto& fixedRect = fixed->AddComponent<RectTransform>();
    // The anchors keep their defaults, and the size comes out as the delta alone, whatever the
    // parent measures.
    fixedRect.SetSizeDelta({200, 40});
    auto loose = std::make_shared<GameObject>("Loose");
    auto& looseRect = loose->AddComponent<RectTransform>();
    looseRect.SetAnchorMin({0, 0});
    looseRect.SetAnchorMax({1, 0.5f});
    // Without a parent the anchors are measured against the screen: the full 1280 wide and 0.5 *
    // 720 = 360 high.
    looseRect.SetSizeDelta({0, 0});

    EXPECT_EQ(canvasRect.Rect(), glm::vec2(1280, 720));
    EXPECT_EQ(panelRect.Rect(), glm::vec2(1200, 700));
    EXPECT_EQ(halfRect.Rect(), glm::vec2(600, 700));
    EXPECT_EQ(fixedRect.Rect(), glm::vec2(200, 40));
    EXPECT_EQ(looseRect.Rect(), glm::vec2(1280, 360));

    LogCapture log;
    // A zero width is refused as a whole: the earlier size stays, the valid height is not taken
    // alone, and one warning is logged.
    RectTransform::SetScreenSize(0, 720);
    EXPECT_EQ(RectTransform::ScreenSize(), glm::vec2(1280, 720));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    RectTransform::SetScreenSize(1920, 1080);
}

}  // namespace
}  // namespace mirewind::engine
