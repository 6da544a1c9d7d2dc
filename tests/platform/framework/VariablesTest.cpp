/*
 * Checks the numbered game variables: globals, which come from an asset file or from code and
 * outlive scenes, and locals, which are read with a scene and go away with it. Reads and writes
 * pass through the Variables service by ID and type; a wrong ID or type gives a default or changes
 * nothing, and logs a warning. A linked global also asks an outside store before a read and tells
 * it after a write. The last test feeds the scene loader broken variable lists and expects the
 * scene to be refused with the place of the error.
 */
#include "platform/framework/Variables.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/framework/GlobalVariablesAsset.h"
#include "platform/framework/Languages.h"
#include "platform/framework/VariableLink.h"

namespace mirewind::framework {
namespace {

using engine::LogLevel;

// An outside store holding one value of each kind, counting how often it is asked.
class FakeStore : public VariableLink {
  public:
    // Fills the slot with the store's value of the matching kind, so one store can serve variables
    // of different types. The setters are called on the variable itself and not through the
    // service, so a refresh does not come back as a push.
    void Refresh(GameVariable& v) override {
        ++refreshes;
        switch (v.type) {
            case VariableType::Integer:
                v.SetInteger(integer);
                break;
            case VariableType::Boolean:
                v.SetBool(boolean);
                break;
            case VariableType::Float:
                v.SetFloat(real);
                break;
            case VariableType::String:
                v.SetString(text);
                break;
        }
    }
    // Keeps only the pushed value and leaves the store's own fields as they were, so a test can
    // tell a value written to the slot from one read back from the store.
    void Push(const GameVariable& v) override {
        ++pushes;
        pushed = v.ToJson()["value"];
    }

    int integer = 0;
    bool boolean = false;
    float real = 0.0f;
    std::string text;
    int refreshes = 0;
    int pushes = 0;
    nlohmann::json pushed;
};

// Notes, when its object is created, the local variable 12 of the scene it is in.
class VariablesTestProbe : public engine::Component {
    MW_REFLECTED(VariablesTestProbe, engine::Component)
  public:
    // -1 means the hook did not run, and 0 would mean it ran before the variable existed, since an
    // undefined local reads as 0.
    int seenAtCreation = -1;

  protected:
    void OnCreated() override { seenAtCreation = runtime().Service<Variables>().GetLocalInt(12); }
};

MW_REGISTER(VariablesTestProbe) {}

// The members are built in this order and destroyed in reverse: the log capture is in place before
// the runtime starts and after it ends, the content folder outlives the runtime that reads it, and
// vars can only be bound once rt exists.
class VariablesTest : public ::testing::Test {
  protected:
    VariablesTest() { rt.Loader().AddSource(content.Folder()); }

    engine::LogCapture log;
    engine::test::TempContent content;
    engine::Runtime rt;
    Variables& vars = rt.Service<Variables>();
};

TEST_F(VariablesTest, LinkedGlobalRefreshesOnEveryReadAndPushesOnEveryWrite) {
    auto store = std::make_shared<FakeStore>();
    vars.DeclareGlobal(6, "Coins", VariableType::Integer);
    vars.DeclareGlobal(34, "CanPlayAt", VariableType::String);
    vars.Link(6, store);
    vars.Link(34, store);

    store->integer = 42;
    EXPECT_EQ(vars.GetGlobalInt(6), 42);
    store->integer = 43;
    EXPECT_EQ(vars.GetGlobalInt(6), 43) << "each read asks the store again";
    EXPECT_EQ(store->refreshes, 2);

    vars.SetGlobalInt(6, 7);
    EXPECT_EQ(store->pushes, 1);
    EXPECT_EQ(store->pushed, 7);
    EXPECT_EQ(store->refreshes, 2) << "a write does not read the store first";
    // The store still holds 43, because Push does not change it. Passing false skips the refresh,
    // so the 7 just written is what comes back; a normal read would replace it with 43.
    EXPECT_EQ(vars.Global(6, false)->GetInteger(), 7) << "unsynchronised reads see the slot";
    EXPECT_EQ(store->refreshes, 2);

    store->text = "1700000000000";
    EXPECT_EQ(vars.GetGlobalString(34), "1700000000000");
    vars.SetGlobalString(34, "1800000000000");
    EXPECT_EQ(store->pushed, "1800000000000");

    // A write of the wrong type changes nothing, so there is nothing to push.
    vars.SetGlobalBool(6, true);
    // The count is still 2, one push for the integer and one for the string.
    EXPECT_EQ(store->pushes, 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "game variable 6 (Coins) is Integer, not Boolean"));

    // Declaring it again from code keeps the link.
    vars.DeclareGlobal(6, "Coins", VariableType::Integer);
    // The slot alone could not give 5, so reading it shows that the link survived the second
    // declaration.
    store->integer = 5;
    EXPECT_EQ(vars.GetGlobalInt(6), 5);
}

TEST_F(VariablesTest, UndefinedIdsYieldDefaultsAndAWarningThatNamesThem) {
    vars.DeclareGlobal(1, "Known", VariableType::Integer);
    vars.DeclareLocal(1, "Known", VariableType::Integer);
    // The warnings for locals name the active scene, so its name is taken from the world to build
    // the expected texts.
    const std::string scene = rt.GetWorld().ActiveScene()->Name();

    struct Case {
        const char* what;
        std::function<bool()> yieldsDefault;
        std::string warning;
    };
    // Each case uses an ID of its own, so a warning can only match the call that caused it. The
    // write cases also check that writing to an undefined ID does not declare it.
    const std::vector<Case> cases = {
        {"global int", [&] { return vars.GetGlobalInt(99) == 0; }, "global variable 99"},
        {"global bool", [&] { return !vars.GetGlobalBool(98); }, "global variable 98"},
        {"global float", [&] { return vars.GetGlobalFloat(97) == 0.0f; }, "global variable 97"},
        {"global string", [&] { return vars.GetGlobalString(96).empty(); }, "global variable 96"},
        {"global pointer", [&] { return vars.Global(-3) == nullptr; }, "global variable -3"},
        {"global write",
         [&] {
             vars.SetGlobalInt(95, 4);
             return vars.FindGlobal(95) == nullptr;
         },
         "global variable 95 is not defined; nothing written"},
        {"local int", [&] { return vars.GetLocalInt(94) == 0; },
         "local variable 94 is not defined in scene " + scene},
        {"local string", [&] { return vars.GetLocalString(93).empty(); },
         "local variable 93 is not defined in scene " + scene},
        {"local write",
         [&] {
             vars.SetLocalBool(92, true);
             return vars.Local(92) == nullptr;
         },
         "local variable 92 is not defined in scene " + scene + "; nothing written"},
    };
    for (const auto& c : cases) {
        // Without this, a warning left by an earlier case would still be in the log.
        log.Clear();
        EXPECT_TRUE(c.yieldsDefault()) << c.what;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning)) << c.what;
    }
    log.Clear();
    // These give 0 just as undefined IDs do, so only the warning count tells the two apart.
    EXPECT_EQ(vars.GetGlobalInt(1), 0);
    EXPECT_EQ(vars.GetLocalInt(1), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << "defined IDs are read without a warning";
}

// Small IDs are found by index, others in the map: either way an ID finds what was declared
// under it, a redeclaration replaces it, and an ID never declared finds nothing, whatever is
// declared around it.
TEST_F(VariablesTest, EveryIdFindsItsOwnVariableWhetherSmallOrLarge) {
    // The IDs leave gaps and reach from 0 to 5000, so both ways of finding a variable are used.
    const std::vector<int> ids = {0, 2, 1023, 1024, 5000};
    for (int id : ids) {
        vars.DeclareGlobal(id, "g" + std::to_string(id), VariableType::Integer);
        // Globals hold three times the ID and locals five times, for example 3072 and 5120 for
        // 1024, so a mix-up of IDs or of the two tables shows up as a wrong value.
        vars.SetGlobalInt(id, id * 3);
        vars.DeclareLocal(id, "l" + std::to_string(id), VariableType::Integer);
        vars.SetLocalInt(id, id * 5);
    }
    for (int id : ids) {
        EXPECT_EQ(vars.GetGlobalInt(id), id * 3) << id;
        EXPECT_EQ(vars.GetLocalInt(id), id * 5) << id;
        ASSERT_NE(vars.FindGlobal(id), nullptr) << id;
        EXPECT_EQ(vars.FindGlobal(id)->label, "g" + std::to_string(id));
    }
    // The new declaration changes both label and type, so neither may be left over from the old
    // Integer.
    vars.DeclareLocal(2, "again", VariableType::Boolean);
    EXPECT_EQ(vars.Local(2)->label, "again");
    EXPECT_EQ(vars.Local(2)->type, VariableType::Boolean);
    // One negative ID, then neighbours of declared ones: a lookup that is off by one, or that
    // takes an unfilled place for a variable, would find something here.
    for (int id : {-1, 1, 3, 1022, 1025, 4999}) {
        EXPECT_EQ(vars.FindGlobal(id), nullptr) << id;
        EXPECT_EQ(vars.Local(id), nullptr) << id;
    }
}

TEST_F(VariablesTest, GlobalsComeFromTheAssetFileAndCode) {
    // The Variables service already exists when this file is written, so the globals have to be
    // read from the asset later than the service's own construction.
    content.Assets("GlobalVariables", R"({
        "type": "GlobalVariablesAsset", "name": "GlobalVariables",
        "variables": [
            {"id": 3, "label": "SelectedStage", "type": "Integer", "value": 2},
            {"id": 1, "label": "ThirdExtraPerson", "type": "Boolean", "value": true},
            {"id": 40, "label": "Volume", "type": "Float", "value": 0.25},
            {"id": 41, "label": "Greeting", "type": "String", "texts": ["こんにちは", "Hello"]},
            {"id": 42, "label": "JapaneseOnly", "type": "String", "value": "学校"}
        ]})");
    vars.DeclareGlobal(50, "FromCode", VariableType::Integer);

    EXPECT_EQ(vars.GetGlobalInt(3), 2);
    EXPECT_TRUE(vars.GetGlobalBool(1));
    EXPECT_FLOAT_EQ(vars.GetGlobalFloat(40), 0.25f);
    EXPECT_EQ(vars.GetGlobalString(41, Languages::kJapanese), "こんにちは");
    EXPECT_EQ(vars.GetGlobalString(41, Languages::kEnglish), "Hello");
    EXPECT_EQ(vars.GetGlobalString(42, Languages::kEnglish), "学校") << "falls back to language 0";
    EXPECT_EQ(vars.GetGlobalString(41, 7), "こんにちは") << "no language 7: language 0";
    EXPECT_NE(vars.FindGlobal(50), nullptr);
    // Five variables come from the asset and one from code; declaring ID 50 does not keep the
    // asset's list from being read.
    EXPECT_EQ(vars.Globals().size(), 6u);

    vars.SetGlobalInt(3, 5);
    // Index 0 is the entry with ID 3, since the asset keeps the order of its file. It still holds
    // 2 after the write of 5, so the service works on values of its own.
    EXPECT_EQ(rt.Assets().Find<GlobalVariablesAsset>("GlobalVariables")->variables[0].GetInteger(),
              2)
        << "the asset keeps the starting values";
}

TEST_F(VariablesTest, StringTextsPerLanguageAndTheCurrentLanguage) {
    GameVariable v(7, "Title", VariableType::String);
    EXPECT_EQ(v.GetString(1), "");
    EXPECT_TRUE(v.SetString("Hello", Languages::kEnglish));
    EXPECT_EQ(v.GetString(Languages::kEnglish), "Hello");
    // The fallback goes one way only: a missing English text gives the Japanese one, but a missing
    // Japanese text stays empty.
    EXPECT_EQ(v.GetString(Languages::kJapanese), "");
    // With no language given, the text goes to language 0, Japanese, and the English text is left
    // alone.
    EXPECT_TRUE(v.SetString("やあ"));
    EXPECT_EQ(v.GetString(Languages::kEnglish), "Hello");
    // Only indexes 0 and 1 exist. An index outside them is refused with false, and the list of
    // texts does not grow.
    EXPECT_FALSE(v.SetString("Bonjour", 2));
    EXPECT_FALSE(v.SetString("?", -1));
    EXPECT_EQ(v.Texts(), (std::vector<std::string>{"やあ", "Hello"}));

    Languages& languages = rt.Service<Languages>();
    EXPECT_EQ(languages.CurrentLanguage(), Languages::kJapanese);
    languages.SetLanguage(Languages::kEnglish);
    EXPECT_EQ(rt.Service<Languages>().CurrentLanguage(), Languages::kEnglish);
    // An unknown language is refused, so the English set before it stays current.
    languages.SetLanguage(2);
    EXPECT_EQ(languages.CurrentLanguage(), Languages::kEnglish);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "there is no language 2"));
    EXPECT_EQ(Languages::Name(Languages::kJapanese), "Japanese");
}

TEST_F(VariablesTest, LocalsComeWithTheirSceneBeforeItsObjectsAndGoWithIt) {
    // The Hint entry gives both a value and texts; that is allowed because the value equals the
    // first text.
    content.Scene("MainStage", R"({
        "variables": [
            {"id": 12, "label": "TeddyBear", "type": "Integer", "value": 3},
            {"id": 16, "label": "Rewarded", "type": "Boolean", "value": false},
            {"id": 20, "label": "Hint", "type": "String", "value": "扉", "texts": ["扉", "Door"]}
        ],
        "objects": [{"name": "Probe", "components": [{"type": "VariablesTestProbe"}]}]})");
    content.Scene("Entrance", R"({"objects": []})");
    vars.DeclareGlobal(4, "Premium", VariableType::Integer);

    ASSERT_TRUE(rt.Scenes().LoadNow("MainStage"))
        << ::testing::PrintToString(rt.Loader().LastErrors());
    auto* probe = rt.GetWorld().FindComponent<VariablesTestProbe>();
    ASSERT_NE(probe, nullptr);
    // The probe reads variable 12 while it is being created, so 3 here proves that the scene's
    // variables were in place before its objects.
    EXPECT_EQ(probe->seenAtCreation, 3);
    vars.SetLocalInt(12, vars.GetLocalInt(12) + 1);
    EXPECT_EQ(vars.GetLocalInt(12), 4);
    EXPECT_EQ(vars.GetLocalString(20, Languages::kEnglish), "Door");
    // Carries the changed local, 3 + 1 = 4, into a global so that it can be checked after the
    // scene is gone.
    vars.SetGlobalInt(4, vars.GetLocalInt(12));

    // Unlike LoadNow, LoadScene is followed by a step, and the new scene is checked only after it.
    rt.Scenes().LoadScene("Entrance");
    rt.Step();
    ASSERT_EQ(rt.Scenes().ActiveSceneName(), "Entrance");
    log.Clear();
    EXPECT_EQ(vars.GetLocalInt(12), 0);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "local variable 12 is not defined in scene Entrance"));
    EXPECT_EQ(vars.GetGlobalInt(4), 4) << "globals outlive the scene";

    rt.Scenes().LoadScene("MainStage");
    rt.Step();
    // The 4 written before the change of scene is gone, so changes to locals are not kept between
    // visits.
    EXPECT_EQ(vars.GetLocalInt(12), 3) << "a scene opened again starts from its file";
}

TEST_F(VariablesTest, ABadVariablesSectionRejectsTheSceneNamingTheJsonPath) {
    struct Case {
        const char* variables;
        const char* path;
    };
    // Each path is a JSON pointer to the faulty part; some cases also pin the words after it. An
    // entry that lacks a key is named itself, as /variables/0, while a bad value is named down to
    // its key or list index.
    const std::vector<Case> cases = {
        {R"({"id": 1, "type": "Integer"})", "/variables: expected a list of variables"},
        {R"([{"id": -1, "type": "Integer"}])", "/variables/0/id"},
        {R"([{"id": 1.5, "type": "Integer"}])", "/variables/0/id"},
        {R"([{"type": "Integer"}])", "/variables/0: a variable needs an \"id\""},
        {R"([{"id": 1, "type": "Text"}])", "/variables/0/type"},
        {R"([{"id": 1}])", "/variables/0: a variable needs a \"type\""},
        {R"([{"id": 1, "type": "Integer", "value": "3"}])", "/variables/0/value"},
        {R"([{"id": 18446744073709551615, "type": "Integer"}])", "/variables/0/id"},
        {R"([{"id": 1, "type": "Integer", "value": 2147483648}])", "/variables/0/value"},
        {R"([{"id": 1, "type": "Integer", "value": 18446744073709551615}])", "/variables/0/value"},
        {R"([{"id": 1, "type": "Float", "value": 1e39}])", "/variables/0/value"},
        {R"([{"id": 1, "type": "Boolean", "value": 1}])", "/variables/0/value"},
        {R"([{"id": 1, "type": "Float", "value": null}])", "/variables/0/value"},
        {R"([{"id": 1, "type": "Boolean", "texts": ["a"]}])", "/variables/0/texts"},
        {R"([{"id": 1, "type": "String", "texts": ["a", "b", "c"]}])", "/variables/0/texts"},
        {R"([{"id": 1, "type": "String", "texts": ["a", 2]}])", "/variables/0/texts/1"},
        {R"([{"id": 1, "type": "String", "value": "a", "texts": ["b"]}])", "/variables/0/value"},
        {R"([{"id": 1, "type": "Integer", "colour": 2}])", "/variables/0/colour"},
        {R"([{"id": 1, "type": "Integer"}, {"id": 1, "type": "Boolean"}])",
         "/variables/1/id: variable 1 is declared twice (first at /variables/0)"},
    };
    // This scene is loaded first so that there is something to lose: after each refused load it
    // must still be active, with its variable 0 still at 9.
    content.Scene("Good", R"({"variables": [{"id": 0, "type": "Integer", "value": 9}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Good"));
    for (const auto& c : cases) {
        // The same scene name is written anew for each case. The returned label is what the loader
        // puts in front of its error, before the JSON path.
        std::string label =
            content.Scene("Bad", std::string(R"({"objects": [{"name": "Door"}], "variables": )") +
                                     c.variables + "}");
        log.Clear();
        EXPECT_FALSE(rt.Scenes().LoadNow("Bad")) << c.variables;
        std::string expected = label + ": " + c.path;
        EXPECT_TRUE(log.Contains(LogLevel::Error, expected))
            << c.variables << "\nwanted: " << expected
            << "\ngot: " << ::testing::PrintToString(rt.Loader().LastErrors());
        EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Good") << c.variables;
        EXPECT_EQ(vars.GetLocalInt(0), 9) << c.variables;
    }
}

}  // namespace
}  // namespace mirewind::framework
