#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ScenarioRunner.h"
#include "platform/engine/Device.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"
#include "platform/framework/Action.h"
#include "platform/framework/Variables.h"
#include "platform/touch/TouchControls.h"

namespace mirewind {
namespace {

// What the scenarios poke at: each operation leaves a trace in a field or in the log.
class ScenarioProbe : public engine::Component {
    MW_REFLECTED(ScenarioProbe, engine::Component)
  public:
    int count = 0;
    std::string label;
    float ratio = 0.0f;
    // What the input steps looked like to game code, frame by frame.
    int spaceDowns = 0;
    int spaceHeldFrames = 0;
    int spaceUps = 0;
    int actionDowns = 0;
    int actionHeldFrames = 0;
    int actionUps = 0;

    void OnFrame() override {
        auto& keyboard = runtime().Service<engine::Keyboard>();
        spaceDowns += keyboard.GetKeyDown("space") ? 1 : 0;
        spaceHeldFrames += keyboard.GetKey("space") ? 1 : 0;
        spaceUps += keyboard.GetKeyUp("space") ? 1 : 0;
        auto& touch = runtime().Service<touch::TouchControls>();
        actionDowns += touch.GetButtonDown("Action") ? 1 : 0;
        actionHeldFrames += touch.GetButton("Action") ? 1 : 0;
        actionUps += touch.GetButtonUp("Action") ? 1 : 0;
    }

    void Add(int v) { count += v; }
    void SetLabel(std::string v) { label = std::move(v); }
    void SetRatio(float v) { ratio = v; }
    void NameOf(engine::GameObject* o) { label = o ? o->Name() : "none"; }
    void Roll() {
        count = runtime().GetRandom().Range(0, 100);
        ratio = runtime().GetRandom().Value();
    }
    void Warn() { engine::Log::Warning("probe warned"); }
    void Throw() { throw std::runtime_error("probe broke"); }
    void ReadLanguage() { label = engine::Device::LanguageName(runtime().GetDevice().Language()); }
    void CopyScore() { count = runtime().Service<framework::Variables>().GetGlobalInt(1); }
    void GoToHall() { runtime().Scenes().LoadScene("Hall"); }
    void Mark() { std::ofstream(MarkFile()) << "left by a scenario"; }
    void CheckMark() {
        if (std::filesystem::exists(MarkFile()))
            engine::Log::Warning("probe mark left behind");
    }

  private:
    static std::filesystem::path MarkFile() {
        std::filesystem::create_directories(engine::Settings::DataHome());
        return engine::Settings::DataHome() / "probe-mark";
    }
};

MW_REGISTER(ScenarioProbe) {
    type.Field("count", &ScenarioProbe::count)
        .Field("label", &ScenarioProbe::label)
        .Field("ratio", &ScenarioProbe::ratio)
        .Field("spaceDowns", &ScenarioProbe::spaceDowns)
        .Field("spaceHeldFrames", &ScenarioProbe::spaceHeldFrames)
        .Field("spaceUps", &ScenarioProbe::spaceUps)
        .Field("actionDowns", &ScenarioProbe::actionDowns)
        .Field("actionHeldFrames", &ScenarioProbe::actionHeldFrames)
        .Field("actionUps", &ScenarioProbe::actionUps)
        .Operation("Add", &ScenarioProbe::Add)
        .Operation("SetLabel", &ScenarioProbe::SetLabel)
        .Operation("SetRatio", &ScenarioProbe::SetRatio)
        .Operation("NameOf", &ScenarioProbe::NameOf)
        .Operation("Roll", &ScenarioProbe::Roll)
        .Operation("Warn", &ScenarioProbe::Warn)
        .Operation("Throw", &ScenarioProbe::Throw)
        .Operation("ReadLanguage", &ScenarioProbe::ReadLanguage)
        .Operation("CopyScore", &ScenarioProbe::CopyScore)
        .Operation("GoToHall", &ScenarioProbe::GoToHall)
        .Operation("Mark", &ScenarioProbe::Mark)
        .Operation("CheckMark", &ScenarioProbe::CheckMark);
}

// A list step that adds 1 to global 1 and names the object it was given, after its wait.
class ScenarioProbeStep : public framework::Action {
    MW_REFLECTED(ScenarioProbeStep, framework::Action)
  public:
    int parameterID = -1;
    float wait = 0.0f;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override {
        target_ = AssignObject(parameters, parameterID, 0, nullptr);
    }
    float Run() override {
        if (!isRunning && wait > 0.0f) {
            isRunning = true;
            return wait;
        }
        isRunning = false;
        auto& variables = runtime().Service<framework::Variables>();
        variables.SetGlobalInt(1, variables.GetGlobalInt(1) + 1);
        engine::Log::Info("probe step on {}", target_ ? target_->Name() : "nothing");
        return 0.0f;
    }

  private:
    engine::GameObject* target_ = nullptr;
};

MW_REGISTER(ScenarioProbeStep) {
    type.Field("parameterID", &ScenarioProbeStep::parameterID)
        .Field("wait", &ScenarioProbeStep::wait);
}

constexpr const char* kLab = R"({
  "variables": [
    {"id": 3, "label": "Keys", "type": "Integer", "value": 0},
    {"id": 4, "label": "DoorOpen", "type": "Boolean", "value": false}
  ],
  "objects": [
    {"name": "Canvas", "children": [
      {"name": "StartButton", "components": [{"type": "Button", "onClick": [
        {"target": "Probe", "operation": "Add", "argumentKind": "int", "intArgument": 2}]}]},
      {"name": "LockedButton", "components": [{"type": "Button", "interactable": false}]},
      {"name": "Caption", "components": [{"type": "Text", "text": "Hello"}]},
      {"name": "Hidden", "active": false, "children": [{"name": "Inner"}]}
    ]},
    {"name": "Probe", "components": [{"type": "ScenarioProbe"}]},
    {"name": "Action", "components": [{"type": "TouchButton"}]},
    {"name": "HiddenAction", "components": [{"type": "TouchButton", "visible": false}]},
    {"name": "Intro", "components": [{"type": "Cutscene",
      "actions": [{"type": "ScenarioProbeStep", "wait": 1.0}]}]}
  ]
})";

constexpr const char* kProbeList = R"({
  "type": "ActionListAsset", "name": "ProbeList", "useParameters": true,
  "parameters": [{"label": "Target", "parameterType": "GameObject"}],
  "actions": [{"type": "ScenarioProbeStep", "parameterID": 0}]
})";

constexpr const char* kHall = R"({"objects": [{"name": "Hall"}]})";

constexpr const char* kGlobals = R"({
  "type": "GlobalVariablesAsset", "name": "GlobalVariables",
  "variables": [
    {"id": 1, "label": "Score", "type": "Integer", "value": 0},
    {"id": 2, "label": "Greeting", "type": "String", "value": "konnichiwa",
     "texts": ["konnichiwa", "hello"]},
    {"id": 5, "label": "Volume", "type": "Float", "value": 0.5}
  ]
})";

class ScenarioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirewind-scenariotest-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "content" / "scenes");
        std::filesystem::create_directories(dir_ / "content" / "assets");
        std::filesystem::create_directories(dir_ / "content" / "templates");
        WriteFile(dir_ / "content" / "scenes" / "Lab.json", kLab);
        WriteFile(dir_ / "content" / "scenes" / "Hall.json", kHall);
        WriteFile(dir_ / "content" / "assets" / "GlobalVariables.json", kGlobals);
        WriteFile(dir_ / "content" / "assets" / "ProbeList.json", kProbeList);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // A scenario file in the Lab scene with these steps (a JSON list).
    std::string Scenario(const std::string& name, const std::string& steps,
                         const std::string& settings = "{}") {
        auto path = dir_ / (name + ".json");
        WriteFile(path, R"({"name": ")" + name + R"(", "settings": )" + settings +
                            R"(, "scenes": ["Lab"], "steps": )" + steps + "}");
        return path.string();
    }

    struct Run {
        std::string output;
        int passed = 0;
        int failed = 0;
        int status = 0;
    };

    Run RunFiles(const std::vector<std::string>& files) {
        engine::Settings settings;
        settings.Set("content.folder", (dir_ / "content").string());
        std::ostringstream out;
        ScenarioRunner runner(settings, out);
        for (const auto& f : files)
            runner.RunFile(f);
        Run run;
        run.passed = runner.Passed();
        run.failed = runner.Failed();
        run.status = runner.Finish();
        run.output = out.str();
        return run;
    }

    std::filesystem::path dir_;
};

TEST_F(ScenarioTest, PassingFileCountsEveryExpectationAndPrintsOnlyTheTotal) {
    auto file = Scenario("passing", R"([
      {"comment": "the button adds 2 through its binding", "press": "Canvas/StartButton"},
      {"comment": "the click runs at the next frame's input point", "advance": {"frames": 1}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 2}},
      {"call": "Probe", "operation": "Add", "argument": 3},
      {"call": "Probe", "operation": "SetRatio", "argument": 0.1},
      {"call": "Probe", "operation": "NameOf", "argument": {"object": "Canvas/Hidden/Inner"}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 5}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "ratio", "value": 0.1}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "label", "value": "Inner"}},
      {"queue": {"ints": [42], "floats": [0.25]}},
      {"call": "Probe", "operation": "Roll"},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 42}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "ratio", "value": 0.25}},
      {"expectText": {"object": "Canvas/Caption", "text": "Hello"}},
      {"expectText": {"object": "Caption", "text": "Hello"}},
      {"expectActive": {"object": "Canvas/StartButton", "active": true}},
      {"expectActive": {"object": "Canvas/Hidden/Inner", "active": false}},
      {"expectActive": {"object": "Nowhere", "active": false}},
      {"set": {"global": 1, "int": 10}},
      {"call": "Probe", "operation": "CopyScore"},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 10}},
      {"expect": {"global": 1, "int": 10}},
      {"set": {"local": 4, "bool": true}},
      {"expect": {"local": 4, "bool": true}},
      {"expect": {"global": 5, "float": 0.5}},
      {"expect": {"global": 2, "string": "konnichiwa"}},
      {"expect": {"global": 2, "string": "hello", "language": 1}},
      {"call": "Probe", "operation": "Warn"},
      {"expectLog": {"level": "warning", "text": "probe warned"}},
      {"expectLog": {"text": "warned"}},
      {"expectNoLog": {"level": "error", "text": "probe warned"}},
      {"device": {"language": "Japanese"}},
      {"call": "Probe", "operation": "ReadLanguage"},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "label", "value": "Japanese"}},
      {"expectScene": "Lab"},
      {"call": "Probe", "operation": "GoToHall"},
      {"advance": {"frames": 1}},
      {"expectScene": "Hall"},
      {"advance": {"seconds": 0.5}}
    ])");
    Run run = RunFiles({file});
    EXPECT_EQ(run.output, "23 passed, 0 failed\n");
    EXPECT_EQ(run.passed, 23);
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(run.status, 0);
}

TEST_F(ScenarioTest, RunStartsCutscenesAndAssetsThatGoOnAsFramesAdvance) {
    auto file = Scenario("lists", R"([
      {"run": "Intro"},
      {"expect": {"global": 1, "int": 0}},
      {"advance": {"seconds": 1.1}},
      {"expect": {"global": 1, "int": 1}},
      {"runAsset": "ProbeList", "object": "Canvas/Caption"},
      {"expectLog": {"text": "probe step on Caption"}},
      {"runAsset": "ProbeList"},
      {"expectLog": {"text": "probe step on nothing"}},
      {"expect": {"global": 1, "int": 3}}
    ])");
    Run run = RunFiles({file});
    EXPECT_EQ(run.output, "5 passed, 0 failed\n");
}

TEST_F(ScenarioTest, KeyAndTouchStepsAreSeenForTheFramesTheyHoldThenGoUp) {
    auto field = [](const char* name, int value) {
        return std::string(
                   R"({"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": ")") +
               name + R"(", "value": )" + std::to_string(value) + "}}";
    };
    auto file = Scenario(
        "input", "[" + std::string(R"(
      {"advance": {"frames": 1}},
      {"key": "space"},
      )") + field("spaceDowns", 1) +
                     "," + field("spaceHeldFrames", 1) + "," + field("spaceUps", 0) + R"(,
      {"advance": {"frames": 1}},
      )" + field("spaceUps", 1) +
                     "," + field("spaceHeldFrames", 1) + R"(,
      {"hold": {"key": "space", "frames": 5}},
      {"advance": {"frames": 3}},
      )" + field("spaceDowns", 2) +
                     "," + field("spaceHeldFrames", 6) + "," + field("spaceUps", 2) + R"(,
      {"touch": "Action"},
      {"advance": {"frames": 1}},
      )" + field("actionDowns", 1) +
                     "," + field("actionHeldFrames", 1) + "," + field("actionUps", 1) + R"(,
      {"hold": {"touch": "Action", "frames": 4}},
      )" + field("actionDowns", 2) +
                     "," + field("actionHeldFrames", 5) + "," + field("actionUps", 1) + "]");
    Run run = RunFiles({file});
    EXPECT_EQ(run.output, "14 passed, 0 failed\n");
}

TEST_F(ScenarioTest, InputStepsThatNameNoUsableButtonOrAreMalformedFail) {
    struct Case {
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {R"({"touch": "Nowhere"})", "no touch button \"Nowhere\""},
        {R"({"touch": "HiddenAction"})", "touch button \"HiddenAction\" is hidden"},
        {R"({"key": ""})", "\"key\" must be a key name"},
        {R"({"touch": 3})", "\"touch\" must be a touch button name"},
        {R"({"hold": {"key": "space"}})", "\"hold\" needs \"frames\""},
        {R"({"hold": {"key": "space", "touch": "Action", "frames": 2}})",
         "\"hold\" names either \"key\" or \"touch\""},
        {R"({"hold": {"key": "space", "frames": 0}})",
         "\"frames\" must be a whole number, 1 or more"},
        {R"({"hold": {"key": "space", "frames": 2, "seconds": 1}})", "unknown member \"seconds\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        auto file = Scenario(
            "bad-input", std::string("[") + c.step + R"(, {"expect": {"global": 1, "int": 0}}])");
        Run run = RunFiles({file});
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.passed, 0);
        EXPECT_EQ(run.failed, 1);
    }
}

TEST_F(ScenarioTest, SettingsOfTheFileReachTheEngine) {
    // Nested and dotted keys are the same setting; the seed makes draws repeat.
    auto roll = R"([
      {"call": "Probe", "operation": "ReadLanguage"},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "label", "value": "Japanese"}}
    ])";
    Run nested = RunFiles({Scenario("nested", roll, R"({"device": {"language": "Japanese"}})")});
    EXPECT_EQ(nested.output, "1 passed, 0 failed\n");
    Run dotted = RunFiles({Scenario("dotted", roll, R"({"device.language": "ja"})")});
    EXPECT_EQ(dotted.output, "1 passed, 0 failed\n");

    Run bad = RunFiles({Scenario("bad", roll, R"({"device": {"language": "Klingon"}})")});
    EXPECT_EQ(bad.failed, 1);
    EXPECT_NE(bad.output.find("bad.json: settings: unknown device language \"Klingon\""),
              std::string::npos)
        << bad.output;
}

TEST_F(ScenarioTest, FailedExpectationsAreReportedAndTheScenarioGoesOn) {
    auto file = Scenario("failing", R"([
      {"expect": {"global": 1, "int": 10}},
      {"expectText": {"object": "Canvas/Caption", "text": "Goodbye"}},
      {"expectActive": {"object": "Canvas/Hidden", "active": true}},
      {"expectActive": {"object": "Nowhere", "active": true}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 1}},
      {"expectLog": {"level": "error", "text": "never logged"}},
      {"call": "Probe", "operation": "Warn"},
      {"expectNoLog": {"text": "probe warned"}},
      {"expectScene": "Hall"},
      {"expect": {"global": 1, "bool": true}},
      {"expect": {"global": 77, "int": 0}},
      {"expect": {"local": 3, "int": 0}}
    ])");
    Run run = RunFiles({file});
    std::string expected =
        file +
        ": step 1: expected global 1 = 10, found 0 (in {\"expect\":{\"global\":1,\"int\":10}})\n" +
        file +
        ": step 2: expected the text of \"Canvas/Caption\" to be \"Goodbye\", found \"Hello\"" +
        " (in {\"expectText\":{\"object\":\"Canvas/Caption\",\"text\":\"Goodbye\"}})\n";
    EXPECT_EQ(run.output.substr(0, expected.size()), expected);
    for (const char* line : {
             ": step 3: expected \"Canvas/Hidden\" to be active, it is not active",
             ": step 4: expected \"Nowhere\" to be active, it is missing",
             ": step 5: expected \"Probe\" ScenarioProbe.count = 1, found 0",
             ": step 6: expected an error line containing \"never logged\", none was logged",
             ": step 8: expected no line containing \"probe warned\", found [warning] probe warned",
             ": step 9: expected scene \"Hall\", found \"Lab\"",
             ": step 10: global 1 (\"Score\") is an integer variable, not a boolean",
             ": step 11: no global 77 variable",
         })
        EXPECT_NE(run.output.find(file + line), std::string::npos) << line << "\n" << run.output;
    EXPECT_TRUE(run.output.ends_with("1 passed, 10 failed\n")) << run.output;
    EXPECT_EQ(run.status, 1);
}

// Steps that are wrong in themselves: the file is checked whole and none of it runs.
TEST_F(ScenarioTest, MalformedStepsAreReportedBeforeAnythingRuns) {
    struct Case {
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {R"({"presss": "Canvas/StartButton"})", "unknown verb \"presss\""},
        {R"({"presss": "X", "operation": "Y"})", "no known verb among \"operation\", \"presss\""},
        {R"({"comment": "only a comment"})", "a step needs a verb"},
        {R"("press")", "a step is an object with a verb, not \"press\""},
        {R"({"press": "A", "call": "B"})", "a step has one verb"},
        {R"({"press": "A", "operation": "B"})", "unknown member \"operation\" of a \"press\" step"},
        {R"({"press": ""})", "\"press\" must be an object path or name"},
        {R"({"advance": 5})", "\"advance\" must be an object, not 5"},
        {R"({"advance": {"frames": -1}})", "\"frames\" must be a whole number, 0 or more"},
        {R"({"advance": {"frames": 1, "seconds": 1}})",
         "\"advance\" takes either \"frames\" or \"seconds\""},
        {R"({"advance": {"frames": 1e20}})", "\"frames\" must be a whole number"},
        {R"({"call": "Probe"})", "a \"call\" step needs \"operation\""},
        {R"({"call": "Probe", "operation": "Add", "argument": [1]})", "\"argument\" must be"},
        {R"({"call": "Probe", "operation": "Add", "argument": {"path": "X"}})",
         "unknown member \"path\" in \"argument\""},
        {R"({"set": {"global": 1, "local": 2, "int": 1}})",
         "\"set\" names either \"global\" or \"local\""},
        {R"({"set": {"global": -1, "int": 1}})", "\"global\" must be a variable ID"},
        {R"({"set": {"global": 1}})", "\"set\" takes one value"},
        {R"({"set": {"global": 1, "int": 1.5}})", "\"int\" must be an integer, not 1.5"},
        {R"({"expect": {"global": 1, "int": 1, "language": 1}})", "\"language\" goes with"},
        {R"({"expect": {"global": 2, "string": "x", "language": 7}})", "\"language\" must be"},
        {R"({"queue": {"ints": [1, 2.5]}})", "\"ints\" must be a list of whole numbers"},
        {R"({"queue": {"points": [[1]]}})", "\"points\" must be a list of [x, y] pairs"},
        {R"({"queue": {}})", "\"queue\" needs"},
        {R"({"expectText": {"object": "Caption"}})", "\"expectText\" needs \"text\""},
        {R"({"expectActive": {"object": "X", "active": "yes"}})",
         "\"active\" must be true or false"},
        {R"({"expectField": {"object": "Probe", "component": "Nothing", "field": "count", "value": 1}})",
         "unknown component type \"Nothing\""},
        {R"({"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "cuont", "value": 1}})",
         "ScenarioProbe has no field \"cuont\""},
        {R"({"expectLog": {"level": "loud", "text": "x"}})", "\"level\" must be \"info\""},
        {R"({"expectNoLog": {"level": "info"}})", "\"expectNoLog\" needs \"text\""},
        {R"({"device": {"language": "Klingon"}})", "unknown device language \"Klingon\""},
        {R"({"device": {"network": "5g"}})",
         "\"network\" must be \"none\", \"carrier\" or \"wifi\""},
        {R"({"expectScene": 3})", "\"expectScene\" must be a scene name, not 3"},
    };
    for (const auto& c : cases) {
        std::string steps = R"([{"expectScene": "Lab"}, )" + std::string(c.step) + "]";
        auto file = Scenario("malformed", steps);
        Run run = RunFiles({file});
        EXPECT_NE(run.output.find(file + ": step 2: " + c.message), std::string::npos)
            << c.step << "\n"
            << run.output;
        // The good first step did not run either.
        EXPECT_EQ(run.passed, 0) << c.step;
        EXPECT_EQ(run.failed, 1) << c.step;
        EXPECT_EQ(run.status, 1) << c.step;
    }
}

// Action steps that cannot be carried out end the file: what follows would test a state the
// scenario never reached.
TEST_F(ScenarioTest, ActionStepsThatCannotBeCarriedOutStopTheFile) {
    struct Case {
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {R"({"press": "Canvas/Nothing"})", "no object \"Canvas/Nothing\""},
        {R"({"press": "Canvas/Caption"})", "\"Canvas/Caption\" has no Button"},
        {R"({"press": "Canvas/LockedButton"})",
         "button \"Canvas/LockedButton\" is not interactable"},
        {R"({"call": "Probe", "operation": "Fly"})",
         "no component of \"Probe\" has an operation \"Fly\""},
        {R"({"call": "Probe", "operation": "Add", "argument": "three"})",
         "ScenarioProbe.Add takes an int, the step gives a string"},
        {R"({"call": "Probe", "operation": "Add", "argument": 2.5})",
         "ScenarioProbe.Add takes an int, the step gives a float"},
        {R"({"call": "Probe", "operation": "Add"})",
         "ScenarioProbe.Add takes an int, the step gives no argument"},
        {R"({"call": "Probe", "operation": "Warn", "argument": 1})",
         "ScenarioProbe.Warn takes no argument, the step gives an int"},
        {R"({"call": "Probe", "operation": "NameOf", "argument": {"object": "Ghost"}})",
         "no object \"Ghost\""},
        {R"({"call": "Probe", "operation": "Throw"})", "threw: probe broke"},
        {R"({"run": "Probe"})", "\"Probe\" has no Cutscene"},
        {R"({"runAsset": "NoSuchList"})", "no action-list asset \"NoSuchList\""},
        {R"({"set": {"global": 99, "int": 1}})", "no global 99 variable"},
        {R"({"set": {"local": 3, "string": "x"}})",
         "local 3 (\"Keys\") is an integer variable, not a string"},
        {R"({"set": {"local": 8, "int": 1}})", "no local 8 variable"},
    };
    for (const auto& c : cases) {
        // Appended rather than joined with +: GCC 12 at -O3 reports a false overlap of the
        // joined strings (-Wrestrict) in the inlined concatenation.
        std::string steps = "[";
        steps += c.step;
        steps += R"(, {"expectScene": "Lab"}])";
        auto file = Scenario("broken", steps);
        Run run = RunFiles({file});
        EXPECT_NE(run.output.find(file + ": step 1: " + c.message), std::string::npos)
            << c.step << "\n"
            << run.output;
        EXPECT_NE(run.output.find("; the 1 step after it did not run\n"), std::string::npos)
            << c.step << "\n"
            << run.output;
        EXPECT_EQ(run.passed, 0) << c.step;
        EXPECT_EQ(run.failed, 1) << c.step;
    }
}

TEST_F(ScenarioTest, FilesThatCannotBeRunAreFailuresAndTheNextFileStillRuns) {
    auto good = Scenario("good", R"([{"expectScene": "Lab"}])");
    auto notJson = (dir_ / "notjson.json").string();
    WriteFile(notJson, "{\"steps\": [");
    auto notObject = (dir_ / "list.json").string();
    WriteFile(notObject, "[]");
    auto unknownMember = (dir_ / "member.json").string();
    WriteFile(unknownMember, R"({"scenes": ["Lab"], "step": []})");
    auto badScenes = (dir_ / "scenes.json").string();
    WriteFile(badScenes, R"({"scenes": "Lab"})");
    auto missingScene = (dir_ / "noscene.json").string();
    WriteFile(missingScene, R"({"scenes": ["Lab", "Attic"], "steps": [{"expectScene": "Lab"}]})");
    auto missing = (dir_ / "missing.json").string();
    auto huge = (dir_ / "huge.json").string();
    WriteFile(huge, R"({"scenes": ["Lab"], "steps": [{"wait": 1E400}]})");
    auto deep = (dir_ / "deep.json").string();
    WriteFile(deep, std::string(100000, '[') + std::string(100000, ']'));

    Run run = RunFiles({notJson, good, notObject, unknownMember, badScenes, missingScene, missing,
                        dir_.string(), huge, deep});
    for (std::string line : {
             notJson + ": not valid JSON: parse error at line 1",
             huge + ": not valid JSON: number overflow",
             deep + ": not valid JSON: nested deeper than 512 levels",
             notObject + ": a scenario file is a JSON object",
             unknownMember + ": unknown member \"step\" of a scenario",
             badScenes + ": \"scenes\" must be a list of scene names",
             missingScene + ": scene \"Attic\" could not be loaded: ",
             missing + ": cannot be read: no such file",
             dir_.string() + ": cannot be read: not a file",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_TRUE(run.output.ends_with("1 passed, 9 failed\n")) << run.output;
    EXPECT_EQ(run.status, 1);
}

TEST_F(ScenarioTest, EachFileRunsWithADataFolderOfItsOwn) {
    const char* before = std::getenv("XDG_DATA_HOME");
    std::string previous = before ? before : "";
    auto first = Scenario("first", R"([
      {"call": "Probe", "operation": "Mark"},
      {"call": "Probe", "operation": "CheckMark"},
      {"expectLog": {"text": "probe mark left behind"}}
    ])");
    auto second = Scenario("second", R"([
      {"call": "Probe", "operation": "CheckMark"},
      {"expectNoLog": {"text": "probe mark left behind"}}
    ])");
    Run run = RunFiles({first, second});
    EXPECT_EQ(run.output, "2 passed, 0 failed\n");
    const char* after = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(after ? after : "", previous);
}

}  // namespace
}  // namespace mirewind
