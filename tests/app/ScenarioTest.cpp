/*
 * Writes small scenario files, runs them through the scenario runner and checks the printed lines,
 * the counts and the status. SetUp lays out a content folder with two scenes and a few assets.
 * Scenario wraps a list of steps in a file, and RunFiles runs such files with one runner and
 * gathers what it reported. Inside a scenario the steps reach the probe component by the names
 * registered for it, and the probe turns calls, input and random draws into fields that later
 * steps can read. Broken files and failed expectations are tested by the exact message, since that
 * message is all the writer of a scenario gets to see.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "platform/engine/net/WebRequest.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/Action.h"
#include "platform/framework/Variables.h"
#include "platform/touch/TouchControls.h"

namespace mirewind {
namespace {

// What the scenarios poke at: each operation leaves a trace in a field or in the log.
class ScenarioProbe : public engine::Component {
    MW_REFLECTED(ScenarioProbe, engine::Component)
  public:
    // These three are changed by several operations, so a step that reads one sees whatever ran
    // last. A scenario has to read it before calling another operation that writes the same field.
    int count = 0;
    std::string label;
    float ratio = 0.0f;
    // What the input steps looked like to game code, frame by frame.
    int spaceDowns = 0;
    // Counts the frame in which the key goes down as well, so a press of one frame gives 1 here
    // and a hold of five frames gives 5.
    int spaceHeldFrames = 0;
    int spaceUps = 0;
    int actionDowns = 0;
    int actionHeldFrames = 0;
    int actionUps = 0;

    // Samples the keyboard and the touch buttons once a frame, through the same calls game code
    // uses. The down and up answers hold for one frame each, so summing them counts presses and
    // releases, while the held answer adds up to the length of the presses in frames.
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

    // Returns nothing on purpose: it is the operation from which a step cannot expect an answer,
    // while Count is the one that gives one.
    void Add(int v) { count += v; }
    int Count() { return count; }
    // Registered as state and not as a field, so a scenario can read it but a step that tries to
    // set it is refused. With count at 4 it reads 8.
    int Doubled() const { return count * 2; }
    // Leaves two traces, how often a trigger was entered and the name of the other object, so a
    // contact step can be checked for both.
    void OnTriggerEntered(engine::Collider& other) override {
        ++touches;
        label = other.gameObject().Name();
    }
    int touches = 0;
    void SetLabel(std::string v) { label = std::move(v); }
    void SetRatio(float v) { ratio = v; }
    // A step without an object passes null, which is written as "none" and not followed.
    void NameOf(engine::GameObject* o) { label = o ? o->Name() : "none"; }
    // Draws the integer first and then the float, one of each. A queue of one integer and one
    // float is therefore used up by a single call. The integer range leaves out its upper end, so
    // undirected results run from 0 to 99.
    void Roll() {
        count = runtime().GetRandom().Range(0, 100);
        ratio = runtime().GetRandom().Value();
    }
    // Writes a line at a known level with a known text, for the steps that search or count log
    // lines.
    void Warn() { engine::Log::Warning("probe warned"); }
    // One of the four equally likely draws wins, which gives the share of 0.25 that the repeat
    // test expects.
    void Flip() { label = runtime().GetRandom().Range(0, 4) == 0 ? "win" : "lose"; }
    // Lets a test see that an exception from game code ends as a reported step and does not take
    // the runner down.
    void Throw() { throw std::runtime_error("probe broke"); }
    void ReadLanguage() { label = engine::Device::LanguageName(runtime().GetDevice().Language()); }
    // Reads the global through the framework's service, which shows that a set step reached the
    // variable game code sees and not a copy kept by the runner.
    void CopyScore() { count = runtime().Service<framework::Variables>().GetGlobalInt(1); }
    // The scenario that calls this advances one frame before it looks for the new scene.
    void GoToHall() { runtime().Scenes().LoadScene("Hall"); }
    // Asks the game's web server for the path, as the bundle loaders do.
    void Fetch(std::string path) {
        // The request replaces the one before it, so FetchedBytes speaks of the latest fetch alone
        // and goes back to -1 as soon as a new one starts. The host comes from the settings, which
        // is how a scenario's own host gets to answer.
        fetch_ = engine::WebRequest::Get(
            "http://" + runtime().GetSettings().GetString("bundles.webServerHost") +
            "/bundles/mirewind/" + path);
    }
    // -1 while the answer has not come whole.
    int FetchedBytes() const {
        // A request that failed also counts as not fetched, so a scenario waiting for a size runs
        // into its limit of frames instead of accepting an empty answer.
        return fetch_ && fetch_->IsDone() && fetch_->Error().empty()
                   ? static_cast<int>(fetch_->Data().size())
                   : -1;
    }
    // Together with CheckMark this shows whether two scenarios share a data folder: one leaves a
    // file, the other warns if it finds it.
    void Mark() { std::ofstream(MarkFile()) << "left by a scenario"; }
    void CheckMark() {
        if (std::filesystem::exists(MarkFile()))
            engine::Log::Warning("probe mark left behind");
    }

  private:
    std::shared_ptr<engine::WebRequest> fetch_;
    static std::filesystem::path MarkFile() {
        // The folder is created first because opening a file for writing does not make the folders
        // above it.
        std::filesystem::create_directories(engine::Settings::DataHome());
        return engine::Settings::DataHome() / "probe-mark";
    }
};

MW_REGISTER(ScenarioProbe) {
    // These names are the ones the JSON steps use, so renaming one here breaks the scenarios below
    // without a compile error. A Field can be read and set, a State only read, and an Operation
    // called by a step or bound to a button.
    type.Field("count", &ScenarioProbe::count)
        .Field("label", &ScenarioProbe::label)
        .Field("ratio", &ScenarioProbe::ratio)
        .Field("spaceDowns", &ScenarioProbe::spaceDowns)
        .Field("spaceHeldFrames", &ScenarioProbe::spaceHeldFrames)
        .Field("spaceUps", &ScenarioProbe::spaceUps)
        .Field("actionDowns", &ScenarioProbe::actionDowns)
        .Field("actionHeldFrames", &ScenarioProbe::actionHeldFrames)
        .Field("actionUps", &ScenarioProbe::actionUps)
        .Field("touches", &ScenarioProbe::touches)
        .State("doubled", &ScenarioProbe::Doubled)
        .Operation("Add", &ScenarioProbe::Add)
        .Operation("Count", &ScenarioProbe::Count)
        .Operation("SetLabel", &ScenarioProbe::SetLabel)
        .Operation("SetRatio", &ScenarioProbe::SetRatio)
        .Operation("NameOf", &ScenarioProbe::NameOf)
        .Operation("Roll", &ScenarioProbe::Roll)
        .Operation("Warn", &ScenarioProbe::Warn)
        .Operation("Flip", &ScenarioProbe::Flip)
        .Operation("Throw", &ScenarioProbe::Throw)
        .Operation("ReadLanguage", &ScenarioProbe::ReadLanguage)
        .Operation("CopyScore", &ScenarioProbe::CopyScore)
        .Operation("GoToHall", &ScenarioProbe::GoToHall)
        .Operation("Fetch", &ScenarioProbe::Fetch)
        .State("fetchedBytes", &ScenarioProbe::FetchedBytes)
        .Operation("Mark", &ScenarioProbe::Mark)
        .Operation("CheckMark", &ScenarioProbe::CheckMark);
}

// A list step that adds 1 to global 1 and names the object it was given, after its wait.
class ScenarioProbeStep : public framework::Action {
    MW_REFLECTED(ScenarioProbeStep, framework::Action)
  public:
    // -1 stands for no parameter. The step in the cutscene leaves it there, and the one in the
    // asset sets 0 to take the first parameter.
    int parameterID = -1;
    float wait = 0.0f;

    // Looks the object up in the parameters of this run and falls back to null. The result is
    // stored because Run is not given the parameters.
    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override {
        target_ = AssignObject(parameters, parameterID, 0, nullptr);
    }
    // Works in two calls when there is a wait. The first sets isRunning and returns the time to
    // wait; the second finds the flag set, does its work and returns 0. With no wait the work is
    // done in the first call. The flag is cleared before the work, so the list can be run again
    // and will wait again.
    float Run() override {
        if (!isRunning && wait > 0.0f) {
            isRunning = true;
            return wait;
        }
        isRunning = false;
        auto& variables = runtime().Service<framework::Variables>();
        variables.SetGlobalInt(1, variables.GetGlobalInt(1) + 1);
        // The name in this line is how a scenario learns which object a list was run with,
        // "nothing" being the answer for a run without one.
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

// The tests lean on details of this scene. Inner is active itself but sits under an inactive
// parent. Crate and its child Coin share a tag, so a count of it gives 2. The Lid lies one above
// Crate and so at (1, 3, 3) in the world. Zone and Walker are 100 apart, so they touch only when a
// contact step brings them together. Two objects carry the probe, and a count by component sees
// both.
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
    {"name": "Speaker", "components": [{"type": "AudioSource", "clip": "Creak"}]},
    {"name": "Puppet", "components": [{"type": "Animator"}]},
    {"name": "Zone", "position": [50, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Walker", "position": [-50, 0, 0], "components": [{"type": "BoxCollider"}, {"type": "ScenarioProbe"}]},
    {"name": "Crate", "tag": "Loot", "position": [1, 2, 3], "children": [
      {"name": "Lid", "position": [0, 1, 0], "scale": [2, 2, 2]},
      {"name": "Coin", "tag": "Loot"}]},
    {"name": "Action", "components": [{"type": "TouchButton"}]},
    {"name": "HiddenAction", "components": [{"type": "TouchButton", "visible": false}]},
    {"name": "Intro", "components": [{"type": "Cutscene",
      "actions": [{"type": "ScenarioProbeStep", "wait": 1.0}]}]}
  ]
})";

// Its one step takes the first parameter as its target and has no wait, so the list is done with
// its work as soon as it is started.
constexpr const char* kProbeList = R"({
  "type": "ActionListAsset", "name": "ProbeList", "useParameters": true,
  "parameters": [{"label": "Target", "parameterType": "GameObject"}],
  "actions": [{"type": "ScenarioProbeStep", "parameterID": 0}]
})";

constexpr const char* kCreak = R"({"type": "AudioClip", "name": "Creak", "length": 0.5})";

// Has no probe and no variables of its own, so after a change to this scene a step can check
// little more than the scene's name.
constexpr const char* kHall = R"({"objects": [{"name": "Hall"}]})";

// The texts are indexed by language, 0 and 1, and the plain value equals the first. The numbers 3
// and 4 are left to the locals of the scene, so a step that mixes up global and local finds no
// variable and cannot pass by chance.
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
    // Each test gets a content folder of its own, laid out as the engine looks for it, and the
    // scenario files go beside that folder.
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirewind-scenariotest-XXXXXX").string();
        // The X characters are replaced in place, so the string names the new folder from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "content" / "scenes");
        std::filesystem::create_directories(dir_ / "content" / "assets");
        std::filesystem::create_directories(dir_ / "content" / "templates");
        WriteFile(dir_ / "content" / "scenes" / "Lab.json", kLab);
        WriteFile(dir_ / "content" / "scenes" / "Hall.json", kHall);
        WriteFile(dir_ / "content" / "assets" / "GlobalVariables.json", kGlobals);
        WriteFile(dir_ / "content" / "assets" / "ProbeList.json", kProbeList);
        WriteFile(dir_ / "content" / "assets" / "Creak.json", kCreak);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // A scenario file in the Lab scene with these steps (a JSON list).
    std::string Scenario(const std::string& name, const std::string& steps,
                         const std::string& settings = "{}") {
        // Name, settings and steps are pasted in as they are, without any escaping or checking,
        // which is what lets the tests hand over wrong steps. A second call with the same name
        // overwrites the first file, and the loops over cases rely on that.
        auto path = dir_ / (name + ".json");
        WriteFile(path, R"({"name": ")" + name + R"(", "settings": )" + settings +
                            R"(, "scenes": ["Lab"], "steps": )" + steps + "}");
        return path.string();
    }

    // What one runner reported over all the files it was given; the counts are totals and not per
    // file.
    struct Run {
        std::string output;
        int passed = 0;
        int failed = 0;
        int status = 0;
    };

    // Runs the files one after another in a single runner, so the counts add up across them. The
    // output is read after Finish because the line with the totals is printed there.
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
    // Follows one count through the file: the button adds 2 and a call 3, so it reads 5 before a
    // queued draw makes it 42. The ratio of 0.1 is stored as a float and must still equal the 0.1
    // of the JSON. An object that does not exist passes as not active. Global 1 is set to 10 and
    // read back twice, once as a variable and once through game code that copies it.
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
    // The comparison is with the whole output, so it also shows that steps which hold print
    // nothing. The 23 are the steps that expect something; presses, calls and advances do not
    // count.
    EXPECT_EQ(run.output, "23 passed, 0 failed\n");
    EXPECT_EQ(run.passed, 23);
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(run.status, 0);
}

TEST_F(ScenarioTest, RunStartsCutscenesAndAssetsThatGoOnAsFramesAdvance) {
    // The cutscene's step waits one second, so the global is still 0 right after the start and 1
    // after 1.1 seconds. Each of the two asset runs then adds 1 at once, which makes 3, and the
    // log tells which object each run was given.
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
    // Builds one expectation on the probe, so that the scenario below shows only the field and the
    // number.
    auto field = [](const char* name, int value) {
        return std::string(
                   R"({"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": ")") +
               name + R"(", "value": )" + std::to_string(value) + "}}";
    };
    // A one-frame step includes its own frame: after "key" the press has been seen and the release
    // has not, which takes one frame more. The hold of 5 adds to the first press, giving 6 held
    // frames and 2 presses. The touch button follows the same pattern with 1 and 4, giving 5. Its
    // releases stay at 1 because no frame is run after the last hold.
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
    // Two kinds of mistakes are mixed here. The first two steps are well formed and fail when they
    // run, because the button is missing or hidden; the others are wrong as written.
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
        // The second step would hold if it ran, so a passed count of 0 shows that the file did not
        // go on.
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
    // The probe reads the language from the device itself, so the setting is known to have reached
    // the engine and not just the runner.
    Run nested = RunFiles({Scenario("nested", roll, R"({"device": {"language": "Japanese"}})")});
    EXPECT_EQ(nested.output, "1 passed, 0 failed\n");
    // The short code and the full name are taken as the same language.
    Run dotted = RunFiles({Scenario("dotted", roll, R"({"device.language": "ja"})")});
    EXPECT_EQ(dotted.output, "1 passed, 0 failed\n");

    // A wrong setting belongs to the file and not to a step. It is reported without a step number
    // and counts as one failure, and the steps are not run.
    Run bad = RunFiles({Scenario("bad", roll, R"({"device": {"language": "Klingon"}})")});
    EXPECT_EQ(bad.failed, 1);
    EXPECT_NE(bad.output.find("bad.json: settings: unknown device language \"Klingon\""),
              std::string::npos)
        << bad.output;
}

TEST_F(ScenarioTest, FailedExpectationsAreReportedAndTheScenarioGoesOn) {
    // Ten of these do not hold. Step 7 is a call, which counts neither way, and step 12 holds,
    // which shows that the file went on to its end. Steps 10 and 11 name a variable of the wrong
    // type and one that does not exist; for an expectation both are plain failures, while a "set"
    // step with the same mistake ends the file.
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
    // The first two lines are compared whole and in order, with the step repeated in compact JSON
    // at the end. The ones after them are checked by their beginning.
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
    // 10 failures and the one expectation that holds make up the 11 expecting steps among the 12.
    EXPECT_TRUE(run.output.ends_with("1 passed, 10 failed\n")) << run.output;
    EXPECT_EQ(run.status, 1);
}

// Steps that are wrong in themselves: the file is checked whole and none of it runs.
TEST_F(ScenarioTest, MalformedStepsAreReportedBeforeAnythingRuns) {
    struct Case {
        const char* step;
        const char* message;
    };
    // Each step has one thing wrong, and its message has to follow the step number directly, so a
    // text here is the start of the message and may stop before its end. Where a step has an
    // unknown verb along with other members, the message lists the candidates instead of guessing
    // which was meant. Numbers are held to their kind: 1.5 is no integer, 1e20 is out of range for
    // frames, and 2000000 rounds of one step pass the limit of 1000000 steps.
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
        {R"({"expectScene": "Lab", "label": ""})", "\"label\" must be a name"},
        {R"({"expectLog": {"text": "x", "since": "later"}})", "\"since\" names no earlier step"},
        {R"({"expectLog": {"text": "x", "count": -1}})", "\"count\" must be a whole number"},
        {R"({"expectNoLog": {"text": "x", "count": 1}})", "\"expectNoLog\" takes no \"count\""},
        {R"({"setField": {"object": "Probe", "component": "ScenarioProbe", "field": "doubled", "value": 1}})",
         "ScenarioProbe.doubled is working state: it is read, not set"},
        {R"({"setField": {"object": "Crate", "component": "Transform", "field": "lossyScale", "value": 1}})",
         "Transform.lossyScale is read, not set"},
        {R"({"expectField": {"object": "Crate", "component": "Transform", "field": "size", "value": 1}})",
         "Transform has no field \"size\""},
        {R"({"expectField": {"object": "Crate", "component": "Transform", "field": "position", "value": 1, "tolerance": -1}})",
         "\"tolerance\" must be a number, 0 or more"},
        {R"({"enable": {"object": "Probe", "component": "Nothing", "enabled": true}})",
         "unknown component type \"Nothing\""},
        {R"({"expectCount": {"count": 1}})", "\"expectCount\" needs \"name\""},
        {R"({"advanceUntil": {"until": {"press": "X"}, "frames": 5}})",
         "\"until\" must be an expectation step"},
        {R"({"advanceUntil": {"until": {"expectScene": "Hall"}}})",
         "\"advanceUntil\" takes a maximum of either \"frames\" or \"seconds\""},
        {R"({"callStatic": "JsonHelper.Nothing"})", "no static operation \"JsonHelper.Nothing\""},
        {R"({"callStatic": "Nobody.Join"})", "no class \"Nobody\" has static operations"},
        {R"({"callStatic": "JsonHelper.JoinInt"})",
         "JsonHelper.JoinInt takes 1 argument (list of integer), the step gives 0"},
        {R"({"callStatic": "ACUtil.SetGlobalInt", "arguments": [1, 2], "expect": 2})",
         "ACUtil.SetGlobalInt answers nothing"},
        {R"({"call": "Probe", "operation": "Add", "arguments": [1, 2]})",
         "\"arguments\" must be a list of at most one value"},
        {R"({"setRecord": {"coinz": 1}})", "the progress record has no field \"coinz\""},
        {R"({"setStore": {"key": "k", "int": 1, "string": "x"}})", "\"setStore\" takes one of"},
        {R"({"expectStore": {"key": "k", "int": 1.5}})", "\"int\" must be an int, not 1.5"},
        {R"({"queue": {"ints": [{"value": 1, "between": [0]}]}})", "\"ints\" must be a list of"},
        {R"({"ads": {"video": {"outcome": "great"}}})",
         "\"outcome\" must be \"finished\", \"skipped\" or \"failed\""},
        {R"({"ads": {"request": {"fill": "yes"}}})", "\"fill\" must be true or false"},
        {R"({"clock": {"utc": "2027-13-01T00:00:00Z"}})", "\"utc\" must be a UTC moment"},
        {R"({"clock": {"utc": "2027-01-01T00:00:00Z", "advance": 5}})", "\"clock\" takes one of"},
        {R"({"expectState": "Running"})", "\"expectState\" must be \"Normal\""},
        {R"({"state": {"paused": 1}})", "\"paused\" must be true or false"},
        {R"({"language": "Klingon"})", "\"language\" must be \"Japanese\", \"English\""},
        {R"({"saveGame": -1})", "\"saveGame\" must be a save slot"},
        {R"({"skip": {"asset": "A", "blocking": true}})", "\"skip\" takes an object path"},
        {R"({"contact": {"object": "Walker"}})", "\"contact\" needs \"trigger\""},
        {R"({"device": {"screen": [0, 100]}})", "\"screen\" must be [width, height]"},
        {R"({"device": {"safeArea": [0, 0, 10]}})", "\"safeArea\" must be [x, y, width, height]"},
        {R"({"restart": 1})", "\"restart\" must be true"},
        {R"({"expectRuns": {"count": 1}})", "\"expectRuns\" names either \"cutscene\""},
        {R"({"expectMessage": {"object": "Probe"}})", "\"expectMessage\" needs \"name\""},
        {R"({"expectRuns": {"asset": "ProbeList", "parameters": [{"x": 1}]}})",
         "\"parameters\" must be"},
        {R"({"repeat": {"times": 3, "steps": [{"advance": {"frames": 1}}]}})",
         "\"repeat\" needs a \"share\" or a \"mean\""},
        {R"({"repeat": {"times": 3, "steps": [{"presss": "X"}], "mean": {"of": {"global": 1}, "is": 0, "tolerance": 0}}})",
         "\"steps\" 1: unknown verb \"presss\""},
        {R"({"repeat": {"times": 3, "steps": [{"advance": {"frames": 1}}], "share": {"of": {"press": "X"}, "is": 0.5, "tolerance": 0.1}}})",
         "\"of\" must be an expectation step"},
        {R"({"repeat": {"times": 3, "steps": [{"advance": {"frames": 1}}], "share": {"of": {"expectScene": "Lab"}, "is": 2, "tolerance": 0.1}}})",
         "\"is\" must be a share from 0 to 1"},
        {R"({"repeat": {"times": 2000000, "steps": [{"advance": {"frames": 1}}], "mean": {"of": {"global": 1}, "is": 0, "tolerance": 0}}})",
         "a repeat runs at most 1000000 steps in all"},
        {R"({"expectSound": {"clip": "Creak"}})", "\"expectSound\" names either \"object\""},
        {R"({"expectSound": {"object": "Speaker", "clip": "Creak", "since": "nowhere"}})",
         "\"since\" names no earlier step"},
        {R"({"expectAnimator": {"object": "Puppet"}})", "\"expectAnimator\" needs \"float\""},
        {R"({"expectAnimator": {"object": "Puppet", "int": {"Hits": 1.5}}})",
         "\"int\" must be an object of parameter names and whole numbers"},
        {R"({"expectAnimator": {"object": "Puppet", "ik": {"layer": 0, "goal": "Tail", "positionWeight": 1}}})",
         "\"goal\" must be \"LeftFoot\""},
        {R"({"expectAnimator": {"object": "Puppet", "ik": {"layer": 0, "positionWeight": 1}}})",
         "\"ik\" names a \"goal\" together with"},
        {R"({"expectScreenDraw": {"sprite": "X", "rect": [0, 0, 1]}})",
         "\"rect\" must be [x, y, width, height]"},
        {R"({"contact": {"object": "Walker", "trigger": "Zone", "leave": true}})",
         "\"contact\" cannot \"leave\": the physics step reports a collider entering"},
        {R"({"expectRequests": {"path": "Android/audio", "count": 1}})",
         "\"expectRequests\" needs the file's \"host\", and it declares none"},
        {R"({"advanceUntil": {"until": {"expectRequests": {"path": "x"}}, "frames": 2}})",
         "\"expectRequests\" needs the file's \"host\""},
        {R"({"release": true})", "\"release\" needs the file's \"host\""},
        {R"({"release": 3})", "\"release\" must be the path of a paused file or true"},
        {R"({"expectRequests": {"path": "x", "count": -1}})", "\"count\" must be a whole number"},
    };
    for (const auto& c : cases) {
        // The step in front is a good one that would pass in the Lab scene, which is why the wrong
        // step is number 2.
        std::string steps = R"([{"expectScene": "Lab"}, )" + std::string(c.step) + "]";
        auto file = Scenario("malformed", steps);
        Run run = RunFiles({file});
        // Looks for file, step number and message as one text, so a right message at the wrong
        // step does not pass.
        EXPECT_NE(run.output.find(file + ": step 2: " + c.message), std::string::npos)
            << c.step << "\n"
            << run.output;
        // The good first step did not run either.
        EXPECT_EQ(run.passed, 0) << c.step;
        // One mistake gives one failure, with nothing further reported about the same file.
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
    // These steps are well formed, so the check of the file lets them through, and they fail
    // against the running scene. Arguments are not converted to fit: an operation that takes an
    // int refuses 2.5 as well as "three". The wait for scene "Hall" belongs here too, because a
    // wait that runs out means the state the later steps need was not reached.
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
        {R"({"call": "Probe", "operation": "Throw"})",
         "game code threw runtime_error: probe broke"},
        {R"({"run": "Probe"})", "\"Probe\" has no Cutscene"},
        {R"({"runAsset": "NoSuchList"})", "no action-list asset \"NoSuchList\""},
        {R"({"set": {"global": 99, "int": 1}})", "no global 99 variable"},
        {R"({"set": {"local": 3, "string": "x"}})",
         "local 3 (\"Keys\") is an integer variable, not a string"},
        {R"({"set": {"local": 8, "int": 1}})", "no local 8 variable"},
        {R"({"setField": {"object": "Ghost", "component": "ScenarioProbe", "field": "count", "value": 1}})",
         "no object \"Ghost\""},
        {R"({"setField": {"object": "Crate", "component": "ScenarioProbe", "field": "count", "value": 1}})",
         "\"Crate\" has no ScenarioProbe"},
        {R"({"setField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": "many"}})",
         "ScenarioProbe.count does not take \"many\""},
        {R"({"setField": {"object": "Crate", "component": "Transform", "field": "position", "value": [1, 2]}})",
         "Transform.position"},
        {R"({"setField": {"object": "Crate", "component": "GameObject", "field": "active", "value": 1}})",
         "GameObject.active needs true or false, not 1"},
        {R"({"activate": {"object": "Ghost", "active": true}})", "no object \"Ghost\""},
        {R"({"enable": {"object": "Crate", "component": "ScenarioProbe", "enabled": true}})",
         "\"Crate\" has no ScenarioProbe"},
        {R"({"destroy": "Ghost"})", "no object \"Ghost\""},
        {R"({"load": "Attic"})", "scene \"Attic\" could not be loaded"},
        {R"({"advanceUntil": {"until": {"expectScene": "Hall"}, "frames": 3}})",
         "still not so after 3 frames: expected scene \"Hall\", found \"Lab\""},
        {R"({"call": "Probe", "operation": "Add", "arguments": [1], "expect": 1})",
         "\"Add\" answers nothing, so a step cannot expect a value of it"},
        {R"({"callStatic": "JsonHelper.JoinInt", "arguments": ["1"]})",
         "JsonHelper.JoinInt: argument 1: "},
        {R"({"callStatic": "PlayerData.GetRankUpExp"})",
         "game code threw logic_error: there is no progress record yet"},
        {R"({"setRecord": {"coins": 1}})", "there is no progress record yet"},
        {R"({"skip": "Intro"})", "the cutscene of \"Intro\" is not running"},
        {R"({"skip": "Probe"})", "\"Probe\" has no Cutscene"},
        {R"({"skip": {"asset": "ProbeList"}})", "the list \"ProbeList\" is not running"},
        {R"({"loadGame": 4})", "slot 4 could not be loaded"},
        {R"({"contact": {"object": "Walker", "trigger": "Probe"}})",
         "\"Probe\" has no enabled trigger collider"},
        {R"({"contact": {"object": "Probe", "trigger": "Zone"}})",
         "\"Probe\" has no enabled collider"},
        {R"({"contact": {"object": "Ghost", "trigger": "Zone"}})", "no object \"Ghost\""},
    };
    for (const auto& c : cases) {
        // Appended rather than joined with +: GCC 12 at -O3 reports a false overlap of the
        // joined strings (-Wrestrict) in the inlined concatenation.
        std::string steps = "[";
        // The step that follows would hold in the Lab scene, so it would show up as passed if the
        // runner went on.
        steps += c.step;
        steps += R"(, {"expectScene": "Lab"}])";
        auto file = Scenario("broken", steps);
        Run run = RunFiles({file});
        EXPECT_NE(run.output.find(file + ": step 1: " + c.message), std::string::npos)
            << c.step << "\n"
            << run.output;
        // The number of steps left out is told as well, so a reader of the output knows how much
        // of the file was not tested.
        EXPECT_NE(run.output.find("; the 1 step after it did not run\n"), std::string::npos)
            << c.step << "\n"
            << run.output;
        EXPECT_EQ(run.passed, 0) << c.step;
        EXPECT_EQ(run.failed, 1) << c.step;
    }
}

TEST_F(ScenarioTest, FilesThatCannotBeRunAreFailuresAndTheNextFileStillRuns) {
    // The one sound file is run second, after a broken one and before eight others, so it shows
    // both that a bad file does not stop the run and that its own result is kept.
    auto good = Scenario("good", R"([{"expectScene": "Lab"}])");
    auto notJson = (dir_ / "notjson.json").string();
    // Cut off in the middle of the list, as a file that was not written to its end would be.
    WriteFile(notJson, "{\"steps\": [");
    auto notObject = (dir_ / "list.json").string();
    WriteFile(notObject, "[]");
    auto unknownMember = (dir_ / "member.json").string();
    // The member is spelled "step" where the format has "steps". Without the complaint the file
    // would seem to hold no steps and pass.
    WriteFile(unknownMember, R"({"scenes": ["Lab"], "step": []})");
    auto badScenes = (dir_ / "scenes.json").string();
    WriteFile(badScenes, R"({"scenes": "Lab"})");
    auto missingScene = (dir_ / "noscene.json").string();
    // The first scene exists and the second does not. The step asks only for the first, yet it
    // must not run, since the world the file describes could not be set up.
    WriteFile(missingScene, R"({"scenes": ["Lab", "Attic"], "steps": [{"expectScene": "Lab"}]})");
    // This path is only named and never written, so opening it must fail.
    auto missing = (dir_ / "missing.json").string();
    auto huge = (dir_ / "huge.json").string();
    // 1E400 is valid JSON but larger than a double can hold, so it is refused as a number before
    // the unknown step is looked at.
    WriteFile(huge, R"({"scenes": ["Lab"], "steps": [{"wait": 1E400}]})");
    auto deep = (dir_ / "deep.json").string();
    // A parser that calls itself for each level could run out of stack on 100000 of them. The
    // limit of 512 turns that into an ordinary failure.
    WriteFile(deep, std::string(100000, '[') + std::string(100000, ']'));

    // The test's own folder is passed as if it were a file, next to a path where there is nothing;
    // the two get different messages.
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
    // Ten paths go in, nine of them fail once each, and the good file adds its one passed
    // expectation.
    EXPECT_TRUE(run.output.ends_with("1 passed, 9 failed\n")) << run.output;
    EXPECT_EQ(run.status, 1);
}

// The host is checked with the file: a declaration it cannot serve is one failure, and no step
// runs.
TEST_F(ScenarioTest, HostsThatCannotBeServedAreOneFailureAndNothingRuns) {
    std::filesystem::create_directories(dir_ / "hosted" / "Android");
    WriteFile(dir_ / "hosted" / "Android" / "audio", "0123456789");
    WriteFile(dir_ / "secret.txt", "secret");
    std::filesystem::create_directories(dir_ / "nested");
    // The link "out" lies below the folder of the scenario that uses it but points at a folder
    // beside it, so the name alone looks fine and the target has to be followed to tell.
    std::filesystem::create_symlink(dir_ / "hosted", dir_ / "nested" / "out");
    std::filesystem::create_directories(dir_ / "nested" / "real");
    // The counterpart to "out": this link ends at a folder that is still below "nested", and the
    // last part of the test expects it to be served.
    std::filesystem::create_symlink(dir_ / "nested" / "real", dir_ / "nested" / "inside");
    struct Case {
        const char* host;
        const char* message;
        // Where the scenario file is put, counted from the test's folder. It matters because the
        // host's folder is judged from the file's place; the empty default leaves the file in the
        // test's folder itself.
        const char* folder = "";
    };
    // The file served as "Android/audio" has 10 bytes. A pause has to come before the end, so 9
    // would be accepted and 10 is not. A status must be an error code, which rules out 200, and an
    // answer with a status has no body that could be paused. Names are compared as written, so a
    // path that reaches the same file through ".." counts as not served.
    const Case cases[] = {
        {R"("hosted")", "\"host\" must be an object"},
        {R"({})", "\"host\" serves a \"folder\", \"files\" or both"},
        {R"({"folder": "hosted", "port": 80})", "unknown member \"port\" of \"host\""},
        {R"({"folder": "absent"})", "\"folder\" of \"host\": no folder \"absent\""},
        {R"({"folder": "../hosted"})", "must be a relative path below the scenario file's folder"},
        {R"({"folder": "hosted/../.."})", "must be a relative path below"},
        {R"({"folder": "/tmp"})", "must be a relative path below"},
        {R"({"folder": "out"})", "leads out of the scenario file's folder through a link",
         "nested"},
        {R"({"files": {"../x": {"text": "x"}}})", "\"../x\" is not a plain relative name"},
        {R"({"files": {"/etc/passwd": {"text": "x"}}})", "is not a plain relative name"},
        {R"({"files": {"a\\b": {"text": "x"}}})", "is not a plain relative name"},
        {R"({"files": {"Android/x": "text"}})", "must be {\"text\": \"...\"} or {\"base64\""},
        {R"({"files": {"Android/x": {"base64": "a$=="}}})", "\"Android/x\" is not valid base64"},
        {R"({"folder": "hosted", "status": {"Android/audio": 200}})",
         "\"Android/audio\" must be a status code from 400 to 599, not 200"},
        {R"({"folder": "hosted", "status": {"Android/audio": "404"}})",
         "must be a status code from 400 to 599, not \"404\""},
        {R"({"folder": "hosted", "status": {"Android/Android": 404}})",
         "\"status\" of \"host\": the host serves nothing at \"Android/Android\""},
        {R"({"folder": "hosted", "hostingInfo": false, "status": {"vornel.txt": 404}})",
         "the host serves nothing at \"vornel.txt\""},
        {R"({"folder": "hosted", "pauseAfter": {"Android/audio": 10}})",
         "\"Android/audio\" must be a number of bytes below its size 10, not 10"},
        {R"({"folder": "hosted", "status": {"Android/../Android/audio": 404}})",
         "the host serves nothing at \"Android/../Android/audio\""},
        {R"({"folder": "hosted", "pauseAfter": {"Android/other": 1}})",
         "\"pauseAfter\" of \"host\": the host serves nothing at \"Android/other\""},
        {R"({"folder": "hosted", "status": {"Android/audio": 500}, "pauseAfter": {"Android/audio": 1}})",
         "is answered with a status and has no body to pause"},
    };
    for (const auto& c : cases) {
        const auto path = dir_ / c.folder / "hosted.json";
        WriteFile(path, std::string(R"({"scenes": ["Lab"], "host": )") + c.host +
                            R"(, "steps": [{"expectScene": "Lab"}]})");
        Run run = RunFiles({path.string()});
        // The output begins with the file and the message, and the check further down makes sure
        // that no step number appears, since the mistake is in the declaration.
        EXPECT_TRUE(run.output.starts_with(path.string() + ": ")) << c.host << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.host << "\n" << run.output;
        EXPECT_EQ(run.output.find("step 1"), std::string::npos) << c.host;
        EXPECT_EQ(run.passed, 0) << c.host;
        EXPECT_EQ(run.failed, 1) << c.host;
    }
    // A link that stays inside the scenario's folder is served; a release names a pause.
    const auto inside = dir_ / "nested" / "inside.json";
    // The failure comes from the step, which can only be reached once the host was accepted. The
    // message is therefore also the proof that the inner link is allowed.
    WriteFile(inside, R"({"scenes": ["Lab"], "host": {"folder": "inside"},
                          "steps": [{"release": "audio"}]})");
    Run run = RunFiles({inside.string()});
    EXPECT_NE(run.output.find("step 1: \"release\": the host has no pause of \"audio\""),
              std::string::npos)
        << run.output;
}

TEST_F(ScenarioTest, TheHostServesTheGameCountsItsRequestsAndHoldsAPauseUntilReleased) {
    std::filesystem::create_directories(dir_ / "hosted" / "Android");
    WriteFile(dir_ / "hosted" / "Android" / "audio", "0123456789");
    const auto path = dir_ / "host.json";
    // Both answers come to 10 bytes, so the value of -1 in between tells that the second fetch has
    // begun and is not finished. That answer stops after 4 bytes, and 30 frames are not enough to
    // end it; the release is. A count "since" a label includes the labelled step, so the fetch
    // made by "held" itself counts as 1.
    WriteFile(path, R"({"scenes": ["Lab"],
      "host": {"folder": "hosted", "files": {"Android/held": {"base64": "aGVsZCBieXRlcw=="}},
               "pauseAfter": {"Android/held": 4}},
      "steps": [
        {"call": "Probe", "operation": "Fetch", "argument": "Android/audio"},
        {"advanceUntil": {"until": {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "fetchedBytes", "value": 10}}, "frames": 600}},
        {"label": "held", "call": "Probe", "operation": "Fetch", "argument": "Android/held"},
        {"advance": {"frames": 30}},
        {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "fetchedBytes", "value": -1}},
        {"release": "Android/held"},
        {"advanceUntil": {"until": {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "fetchedBytes", "value": 10}}, "frames": 600}},
        {"expectRequests": {"path": "Android/audio", "count": 1}},
        {"expectRequests": {"path": "Android/held"}},
        {"expectRequests": {"path": "Android/audio", "count": 0, "since": "held"}},
        {"expectRequests": {"path": "Android/audio", "count": 2}},
        {"expectRequests": {"path": "Android/held", "since": "held", "count": 3}},
        {"expectRequests": {"path": "Android/Android"}}
      ]})");
    Run run = RunFiles({path.string()});
    // The last three steps ask for more requests than were made, to see the wording for a count,
    // for a count since a label, and for no request at all.
    for (const char* line : {
             "step 11: expected 2 requests for \"Android/audio\", the host had 1",
             "step 12: expected 3 requests for \"Android/held\" since step \"held\", the host "
             "had 1",
             "step 13: expected a request for \"Android/Android\", the host had none",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    // A wait that comes true counts as a passed expectation. The two waits, the check for -1 and
    // three counts of requests make 6.
    EXPECT_EQ(run.passed, 6) << run.output;
    EXPECT_EQ(run.failed, 3) << run.output;
}

TEST_F(ScenarioTest, EachFileRunsWithADataFolderOfItsOwn) {
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the text getenv points at may change when the variable is set
    // again. Not set and set to nothing are treated as the same here.
    std::string previous = before ? before : "";
    // The first file looks for its own mark and must find it. Without that the second file's clean
    // result could just mean that the mark is never written or never seen.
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
    // The variable is back to what it was, so running scenarios does not change where later code
    // of the same process puts its data.
    EXPECT_EQ(after ? after : "", previous);
}

// The verbs that set up the world, the record and the store, and read them back, in one run.
TEST_F(ScenarioTest, SetUpStepsReachTheWorldTheRecordAndTheStore) {
    // Some numbers need working out. A count of 4 doubles to 8, and 3 more make 7. With Crate at
    // (1, 2, 3) turned by 90 degrees, the Lid's world place (5, 5, 5) is (4, 3, 2) away from it,
    // which is (-2, 3, 4) in Crate's own axes. Destroying Crate takes Coin along, so not even an
    // inactive tagged object is left. The second "createRecord" reads the store again and finds
    // the 7 put there beside the saved weapons.
    auto file = Scenario("setup", R"([
      {"setField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 4}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "doubled", "value": 8}},
      {"call": "Probe", "operation": "Count", "expect": 4},
      {"call": "Probe", "operation": "Add", "arguments": [3]},
      {"call": "Probe", "operation": "Count", "arguments": [], "expect": 7},
      {"setField": {"object": "Probe", "component": "ScenarioProbe", "field": "enabled", "value": false}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "enabled", "value": false}},
      {"enable": {"object": "Probe", "component": "ScenarioProbe", "enabled": true}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "enabled", "value": true}},
      {"expectField": {"object": "Crate/Lid", "component": "Transform", "field": "worldPosition", "value": [1, 3, 3]}},
      {"setField": {"object": "Crate", "component": "Transform", "field": "rotation", "value": [0, 90, 0]}},
      {"expectField": {"object": "Crate/Lid", "component": "Transform", "field": "worldRotation", "value": [0, 90, 0], "tolerance": 0.01}},
      {"setField": {"object": "Crate/Lid", "component": "Transform", "field": "worldPosition", "value": [5, 5, 5]}},
      {"expectField": {"object": "Crate/Lid", "component": "Transform", "field": "position", "value": [-2, 3, 4], "tolerance": 0.001}},
      {"expectField": {"object": "Crate/Lid", "component": "Transform", "field": "lossyScale", "value": [2, 2, 2]}},
      {"expectCount": {"tag": "Loot", "count": 2}},
      {"expectCount": {"childrenOf": "Crate", "count": 2}},
      {"expectCount": {"component": "ScenarioProbe", "count": 2}},
      {"expectCount": {"name": "Inner", "count": 0}},
      {"expectCount": {"name": "Inner", "inactive": true, "count": 1}},
      {"setField": {"object": "Crate/Coin", "component": "GameObject", "field": "active", "value": false}},
      {"expectCount": {"tag": "Loot", "count": 1}},
      {"activate": {"object": "Canvas/Hidden", "active": true}},
      {"expectActive": {"object": "Canvas/Hidden/Inner", "active": true}},
      {"destroy": "Crate"},
      {"expectCount": {"tag": "Loot", "inactive": true, "count": 0}},
      {"destroy": {"object": "Probe", "component": "ScenarioProbe"}},
      {"expectCount": {"component": "ScenarioProbe", "count": 1}},
      {"callStatic": "JsonHelper.JoinInt", "arguments": [[1, 20, 300]], "expect": "1,20,300"},
      {"createRecord": true},
      {"setRecord": {"coins": 120, "consumables": {"EXTRALIFE": 2}, "weapons": ["Pistol"]}},
      {"saveRecord": true},
      {"expectStore": {"key": "coins", "int": 120}},
      {"setStore": {"key": "coins", "int": 7}},
      {"createRecord": true},
      {"expectRecord": {"coins": 7, "consumables": {"EXTRALIFE": 2}, "weapons": ["Pistol"]}},
      {"setStore": {"key": "note", "string": "kept", "save": true}},
      {"expectStore": {"key": "note", "string": "kept"}},
      {"setStore": {"key": "note", "delete": true}},
      {"expectStore": {"key": "note", "missing": true}},
      {"load": "Hall"},
      {"expectScene": "Hall"}
    ])");
    Run run = RunFiles({file});
    // A call that states the answer it expects counts as an expectation, so the two "Count" calls
    // and the "JoinInt" call are among the 24.
    EXPECT_EQ(run.output, "24 passed, 0 failed\n");
}

// Log lines counted, whole, and since a labelled step; frames run until something holds;
// queued draws that state their bounds.
TEST_F(ScenarioTest, LabelsCountsDrawBoundsAndWaitingForAState) {
    // A label marks the log before its own step, so of three warnings the one labelled "again" and
    // the one after it make 2. With "exact" the whole line is compared, so "probe" alone matches
    // nothing. The queued draws state the range the game is meant to ask for, and Roll asks for
    // that range. The queued 5 has to be cleared because a draw left over at the end is a failure.
    auto file = Scenario("observe", R"([
      {"call": "Probe", "operation": "Warn"},
      {"label": "again", "call": "Probe", "operation": "Warn"},
      {"call": "Probe", "operation": "Warn"},
      {"expectLog": {"text": "probe warned", "count": 3}},
      {"expectLog": {"text": "probe warned", "count": 2, "since": "again"}},
      {"expectLog": {"level": "warning", "text": "probe warned", "exact": true}},
      {"expectNoLog": {"text": "probe", "exact": true}},
      {"label": "quiet", "advance": {"frames": 1}},
      {"expectNoLog": {"text": "probe warned", "since": "quiet"}},
      {"queue": {"ints": [{"value": 42, "between": [0, 100]}], "floats": [{"value": 0.5, "between": [0, 1]}]}},
      {"call": "Probe", "operation": "Roll"},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 42}},
      {"queue": {"ints": [5]}},
      {"clearQueue": true},
      {"run": "Intro"},
      {"advanceUntil": {"until": {"expect": {"global": 1, "int": 1}}, "seconds": 3}},
      {"expect": {"global": 1, "int": 1}}
    ])");
    Run run = RunFiles({file});
    // Eight, because the wait for the cutscene counts when it comes true within its 3 seconds; the
    // step behind it waits only one.
    EXPECT_EQ(run.output, "8 passed, 0 failed\n");
}

// What the new expectations report when they do not hold; the file goes on after each.
TEST_F(ScenarioTest, NewExpectationsThatDoNotHoldSayWhatWasFound) {
    struct Case {
        const char* steps;
        const char* message;
    };
    // An entry can hold several steps, parted by commas, when something has to be set up first.
    // The range of a queued draw is checked when the game draws: 7 would fit, but Roll asks for 0
    // to 100 and not 0 to 10, and that is the failure. The last entry has no step that fails; the
    // draw nobody took is reported once the file has ended.
    const Case cases[] = {
        {R"({"expectField": {"object": "Crate", "component": "Transform", "field": "position", "value": [1, 2, 3.5], "tolerance": 0.1}})",
         "expected \"Crate\" Transform.position = [1,2,3.5], found [1.0,2.0,3.0]"},
        {R"({"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "doubled", "value": 3}})",
         "ScenarioProbe.doubled = 3, found 0"},
        {R"({"expectCount": {"tag": "Loot", "count": 3}})", "expected 3 objects, found 2"},
        {R"({"expectCount": {"childrenOf": "Nowhere", "count": 0}})", "no object \"Nowhere\""},
        {R"({"call": "Probe", "operation": "Count", "expect": 9})",
         "expected ScenarioProbe.Count to answer 9, it answered 0"},
        {R"({"callStatic": "JsonHelper.SplitCommaInt", "arguments": ["1,x"], "expect": [1]})",
         "game code threw FormatError"},
        {R"({"callStatic": "JsonHelper.JoinInt", "arguments": [[1]], "throws": "bad"})",
         "expected JsonHelper.JoinInt to throw \"bad\", it answered \"1\""},
        {R"({"expectRecord": {"coins": 1}})", "there is no progress record yet"},
        {R"({"createRecord": true}, {"expectRecord": {"coins": 5, "rank": 1}})",
         "expected record coins = 5, found 0"},
        {R"({"setStore": {"key": "k", "string": "1"}}, {"expectStore": {"key": "k", "int": 1}})",
         "expected an int store entry \"k\", found a string entry \"1\""},
        {R"({"expectStore": {"key": "k", "bool": true}})",
         "expected a bool store entry \"k\", there is none"},
        {R"({"runAsset": "ProbeList", "object": "Probe"}, {"expectRuns": {"asset": "ProbeList", "parameters": ["Canvas"]}})",
         "expected the last run of the list \"ProbeList\" with [\"Canvas\"], it ran with "
         "[\"Probe\"]"},
        {R"({"expectRuns": {"cutscene": "Intro"}})",
         "expected the cutscene of \"Intro\" to run, it did not"},
        {R"({"call": "Probe", "operation": "Warn"}, {"expectLog": {"text": "warned", "count": 2}})",
         "expected 2 lines containing \"warned\", found 1"},
        {R"({"queue": {"ints": [{"value": 7, "between": [0, 10]}]}}, {"call": "Probe", "operation": "Roll"})",
         "the queued int 7 was drawn in [0, 100), not [0, 10)"},
        {R"({"queue": {"floats": [0.5]}})", "1 queued draw left unused at the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        std::string steps = "[";
        // The steps are pasted in front of an expectation that holds, which also closes the list
        // for entries of more than one step.
        steps += c.steps;
        steps += R"(, {"expectScene": "Lab"}])";
        Run run = RunFiles({Scenario("unheld", steps)});
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // One failure for each entry, so the message found above is the only complaint. How many
        // steps passed differs between the entries and is not compared.
        EXPECT_EQ(run.failed, 1) << run.output;
        EXPECT_NE(run.output.find(" passed, 1 failed"), std::string::npos) << run.output;
    }
}

// Files run side by side give the same lines, in the order of the files, and the same totals
// as one after another; the JUnit report has a case per file and the failures of each.
TEST_F(ScenarioTest, FilesRunInParallelReportAsInTurnAndInJUnit) {
    // The first and the third file fail once each and the second holds, so the order of the lines
    // and the cases of the report can be told apart.
    std::vector<std::string> files = {
        Scenario("first", R"([{"expectScene": "Lab"}, {"expectScene": "Hall"}])"),
        Scenario("second", R"([{"call": "Probe", "operation": "Add", "argument": 2},
          {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 2}}])"),
        Scenario("third", R"([{"expectText": {"object": "Caption", "text": "<&>"}}])"),
    };
    // Builds new settings and a new runner for each call, so the two runs share nothing but the
    // files. The pointers are optional: the serial run passes null and gives only its text.
    auto run = [&](int jobs, ScenarioRunner::FileResult* third, std::string* xml) {
        engine::Settings settings;
        settings.Set("content.folder", (dir_ / "content").string());
        std::ostringstream out;
        ScenarioRunner runner(settings, out);
        // The number of jobs is the one thing that differs between the two calls below.
        runner.RunFiles(files, jobs);
        runner.Finish();
        // at() throws if there are fewer than three results, where an index would read past the
        // end.
        if (third)
            *third = runner.Results().at(2);
        if (xml) {
            std::string error;
            // The report is written after Finish, when the results of all three files are in.
            EXPECT_TRUE(runner.WriteJUnit(dir_ / "report.xml", error)) << error;
            std::ifstream in(dir_ / "report.xml");
            *xml = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out.str();
    };
    ScenarioRunner::FileResult third;
    std::string xml;
    std::string parallel = run(3, &third, &xml);
    // Text for text the same, so neither the order of the lines nor the totals may depend on which
    // file is done first.
    EXPECT_EQ(parallel, run(1, nullptr, nullptr));
    EXPECT_TRUE(parallel.ends_with("2 passed, 2 failed\n")) << parallel;
    // The first file's failure stands before the third's, in the order the files were given.
    EXPECT_LT(parallel.find("first.json: step 2"), parallel.find("third.json: step 1"));
    EXPECT_EQ(third.failures.size(), 1u);
    // The suite counts scenario files: three of them, of which two failed.
    EXPECT_NE(xml.find(R"(<testsuite name="scenarios" tests="3" failures="2")"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(name="second" file=")"), std::string::npos) << xml;
    // The text a scenario expected may hold characters that have a meaning in XML. Quotes, angle
    // brackets and the ampersand have to be escaped, or the report could not be read.
    EXPECT_NE(xml.find("to be &quot;&lt;&amp;&gt;&quot;"), std::string::npos) << xml;
}

// The framework's state and language, skipping, save slots, a restart on the same data folder
// and a trigger contact, each seen by what game code sees.
TEST_F(ScenarioTest, FrameworkStepsAndARestartOnTheSameData) {
    // Global 1 tells most of the story. Skipping the cutscene still does its step, which makes it
    // 1. It is 4 when slot 1 is saved, 9 afterwards, and 4 again once the slot is loaded. The
    // restart begins the scene anew, so the probe's count of 5 is back to 0, but it keeps the data
    // folder: the saved store entry and slot 1 are still there, while the entry set without "save"
    // is gone.
    auto file = Scenario("framework", R"([
      {"expectState": "Normal"},
      {"state": {"paused": true}},
      {"expectState": "Paused"},
      {"state": {"paused": false, "dialogueChoice": true}},
      {"expectState": "DialogOptions"},
      {"state": {"dialogueChoice": false}},
      {"language": "English"},
      {"expect": {"global": 2, "string": "hello"}},
      {"run": "Intro"},
      {"skip": "Intro"},
      {"expect": {"global": 1, "int": 1}},
      {"expectRuns": {"cutscene": "Intro", "count": 1, "parameters": []}},
      {"label": "lists", "runAsset": "ProbeList", "object": "Canvas/Caption"},
      {"runAsset": "ProbeList"},
      {"expectRuns": {"asset": "ProbeList", "count": 2, "since": "lists"}},
      {"expectRuns": {"asset": "ProbeList", "parameters": [null]}},
      {"expectRuns": {"cutscene": "Intro", "count": 0, "since": "lists"}},
      {"set": {"global": 1, "int": 1}},
      {"set": {"global": 1, "int": 4}},
      {"saveGame": 1},
      {"set": {"global": 1, "int": 9}},
      {"loadGame": 1},
      {"expect": {"global": 1, "int": 4}},
      {"call": "Probe", "operation": "Add", "argument": 2},
      {"label": "sent", "call": "Probe", "operation": "Add", "argument": 3},
      {"expectMessage": {"object": "Probe", "name": "Add", "count": 2}},
      {"expectMessage": {"object": "Probe", "name": "Add", "argument": 3, "count": 1, "since": "sent"}},
      {"expectMessage": {"object": "Walker", "name": "Add", "count": 0}},
      {"contact": {"object": "Walker", "trigger": "Zone"}},
      {"expectField": {"object": "Walker", "component": "ScenarioProbe", "field": "touches", "value": 1}},
      {"expectField": {"object": "Walker", "component": "ScenarioProbe", "field": "label", "value": "Zone"}},
      {"setStore": {"key": "kept", "int": 1, "save": true}},
      {"setStore": {"key": "lost", "int": 2}},
      {"setField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 5}},
      {"restart": true},
      {"expectStore": {"key": "kept", "int": 1}},
      {"expectStore": {"key": "lost", "missing": true}},
      {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "count", "value": 0}},
      {"loadGame": 1},
      {"expect": {"global": 1, "int": 4}}
    ])");
    Run run = RunFiles({file});
    // Nothing but the totals is printed, so each of the 19 expectations held, those after the
    // restart included.
    EXPECT_EQ(run.output, "19 passed, 0 failed\n");
}

// Sounds started on a source since a labelled step; what an animator and the screen were told.
TEST_F(ScenarioTest, SoundsAnimatorsAndScreenDrawsAreReadFromTheirRecords) {
    // The speaker has started its clip once by the end of the first frame without being asked, so
    // two calls of Play bring the count to 3, of which 2 come since "again". A count of 0 is a way
    // to expect that something did not happen. Steps 11 to 15 do not hold and are there for their
    // messages.
    auto file = Scenario("media", R"([
      {"advance": {"frames": 1}},
      {"expectSound": {"object": "Speaker", "clip": "Creak", "count": 1}},
      {"label": "again", "call": "Speaker", "operation": "Play"},
      {"call": "Speaker", "operation": "Play"},
      {"expectSound": {"object": "Speaker", "clip": "Creak", "count": 3}},
      {"expectSound": {"object": "Speaker", "clip": "Creak", "count": 2, "since": "again"}},
      {"expectSound": {"object": "Speaker", "clip": "Creak", "count": 0, "oneShot": true}},
      {"expectSound": {"atPoint": true, "clip": "Creak", "count": 0}},
      {"expectAnimator": {"object": "Puppet", "ik": {"layer": 0, "ran": false}}},
      {"expectScreenDraw": {"sprite": "Crosshair", "count": 0}},
      {"expectSound": {"object": "Speaker", "clip": "Bang"}},
      {"expectSound": {"object": "Probe", "clip": "Creak"}},
      {"expectAnimator": {"object": "Puppet", "float": {"Speed": 1}}},
      {"expectAnimator": {"object": "Probe", "bool": {"Open": true}}},
      {"expectScreenDraw": {"sprite": "Crosshair"}}
    ])");
    Run run = RunFiles({file});
    // An object without the needed component fails only its own step here, since expectations do
    // not end the file; otherwise step 12 would hide the three after it.
    EXPECT_TRUE(run.output.ends_with("7 passed, 5 failed\n")) << run.output;
    for (const char* line : {
             ": step 11: expected a play of \"Bang\" on \"Speaker\", none was started",
             ": step 12: \"Probe\" has no AudioSource",
             ": step 13: expected the animator of \"Puppet\": no parameter \"Speed\"",
             ": step 14: \"Probe\" has no Animator",
             ": step 15: expected a draw of \"Crosshair\" in the last frame, found 0 (nothing was "
             "drawn)",
         })
        EXPECT_NE(run.output.find(file + line), std::string::npos) << line << "\n" << run.output;
}

// A block run many times with a fresh seed each round: shares and means within their
// tolerance hold, others say what they came to; a round that breaks breaks the step.
TEST_F(ScenarioTest, RepeatedBlocksExpectSharesAndMeans) {
    // In 400 rounds about 100 wins are due, and the tolerance of 0.08 allows 68 to 132. Integers
    // from 0 to 99 average 49.5 and the floats 0.5. The tolerances are wide enough that chance
    // rarely breaks them. The second block asks for a share of 0.9 where a quarter is due, so it
    // fails by a wide margin. The third holds a step that fails in its first round, which ends the
    // block before any mean is taken.
    auto file = Scenario("repeat", R"([
      {"repeat": {"times": 400, "steps": [{"call": "Probe", "operation": "Flip"}, {"call": "Probe", "operation": "Roll"}],
        "share": {"of": {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "label", "value": "win"}}, "is": 0.25, "tolerance": 0.08},
        "mean": [{"of": {"object": "Probe", "component": "ScenarioProbe", "field": "count"}, "is": 49.5, "tolerance": 6},
                 {"of": {"object": "Probe", "component": "ScenarioProbe", "field": "ratio"}, "is": 0.5, "tolerance": 0.06}]}},
      {"repeat": {"times": 50, "steps": [{"call": "Probe", "operation": "Flip"}],
        "share": {"of": {"expectField": {"object": "Probe", "component": "ScenarioProbe", "field": "label", "value": "win"}}, "is": 0.9, "tolerance": 0.05}}},
      {"repeat": {"times": 3, "steps": [{"expect": {"global": 1, "int": 7}}], "mean": {"of": {"global": 1}, "is": 0, "tolerance": 0}}}
    ])");
    Run run = RunFiles({file});
    EXPECT_NE(run.output.find("step 2: {\"expectField\":"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("of 50 rounds"), std::string::npos) << run.output;
    // A failure inside a block names the round and the step within the block, because the step
    // number of the file alone would not tell where it happened.
    EXPECT_NE(
        run.output.find("step 3: round 1, step 1 of the block: expected global 1 = 7, found 0"),
        std::string::npos)
        << run.output;
    // A repeat counts as one expectation however many shares and means it states: the first passes
    // as a whole, the other two fail.
    EXPECT_TRUE(run.output.ends_with("1 passed, 2 failed\n")) << run.output;
}

}  // namespace
}  // namespace mirewind
