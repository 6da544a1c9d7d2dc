/*
 * Runs action lists through the real runner and state handler and checks which steps ran, in what
 * order and on which frame. The test steps append lines to one shared journal, and a test compares
 * that journal with the lines it expects. Starting a list runs its steps inside the call up to the
 * first one that holds it, so tests that never advance the runtime see frame 0; after that, frames
 * stepped by hand carry the list on. Waits are chosen to come out as whole frames of 1/60 s. The
 * later tests load the same kinds of list from scene and asset files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/ActionCheck.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/ConstantId.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/StateHandler.h"
#include "platform/framework/Variables.h"
#include "platform/framework/actions/ActionWait.h"

namespace mirewind::framework {
namespace {

using engine::LogLevel;
using Lines = std::vector<std::string>;

// One journal serves the whole process, so a step can write to it without knowing its test, even a
// step the loader made from a file. Lines therefore outlive a test unless they are cleared.
Lines& Journal() {
    static Lines journal;
    return journal;
}

// Reads the runtime that is current at the call, so it needs a live one, such as the fixture's.
// The number counts from the runtime's start, not from the start of a list.
std::string Frame() {
    return std::to_string(engine::Runtime::Current().GetTime().FrameCount());
}

// Writes down each run ("label:run@frame") and skip; with `wait`, asks for that wait on its
// first run and finishes on the next.
class TestRecordStep : public Action {
    MW_REFLECTED(TestRecordStep, Action)
  public:
    std::string label;
    float wait = 0.0f;

    float Run() override {
        Journal().push_back(label + ":run@" + Frame());
        // isRunning tells the two runs apart. With wait 0.25 the first call sets it and returns
        // 0.25; the second finds it set, clears it and returns 0, which lets the list go on.
        // Clearing it leaves the step ready to be run afresh.
        if (!isRunning && wait > 0.0f) {
            isRunning = true;
            return wait;
        }
        isRunning = false;
        return 0.0f;
    }
    void Skip() override {
        Journal().push_back(label + ":skip");
        isRunning = false;
    }
};

// The names given here are the keys that scene data uses, such as "label" in the JSON of the file
// tests, so renaming one breaks those scenes.
MW_REGISTER(TestRecordStep) {
    type.Field("label", &TestRecordStep::label).Field("wait", &TestRecordStep::wait);
}

// Answers `answer`, writing down each question and skip; with `wait`, asks for that wait on
// its first run (written down as "label:run@frame") and decides on the next.
class TestCheckStep : public ActionCheck {
    MW_REFLECTED(TestCheckStep, ActionCheck)
  public:
    std::string label = "check";
    bool answer = true;
    float wait = 0.0f;

    float Run() override {
        // Without a wait the step returns here at once and writes no run line, so such a check
        // leaves just "label:check" in the journal. With a wait, the second call comes here,
        // clears the flag and lets the question be asked.
        if (isRunning || wait <= 0.0f) {
            isRunning = false;
            return 0.0f;
        }
        Journal().push_back(label + ":run@" + Frame());
        isRunning = true;
        return wait;
    }
    bool CheckCondition() override {
        Journal().push_back(label + ":check");
        return answer;
    }
    void Skip() override { Journal().push_back(label + ":skip"); }
};

MW_REGISTER(TestCheckStep) {
    type.Field("label", &TestCheckStep::label)
        .Field("answer", &TestCheckStep::answer)
        .Field("wait", &TestCheckStep::wait);
}

// Writes down the object its assignment chose ("target:Name").
class TestTargetStep : public Action {
    MW_REFLECTED(TestTargetStep, Action)
  public:
    engine::Ref<engine::GameObject> target;
    int parameterID = -1;
    int constantID = 0;

    // Called with the list's parameters before Run. The choice goes into a separate member, so
    // target keeps the value set in the editor and can still serve as the fallback on another run.
    void AssignValues(const std::vector<ActionParameter>& parameters) override {
        chosen_ = engine::Ref<engine::GameObject>(
            AssignObject(parameters, parameterID, constantID, target.Get()));
    }
    float Run() override {
        Journal().push_back("target:" + (chosen_ ? chosen_->Name() : std::string("none")));
        return 0.0f;
    }

  private:
    engine::Ref<engine::GameObject> chosen_;
};

MW_REGISTER(TestTargetStep) {
    type.Field("target", &TestTargetStep::target)
        .Field("parameterID", &TestTargetStep::parameterID)
        .Field("constantID", &TestTargetStep::constantID);
}

std::shared_ptr<TestRecordStep> Record(std::string label, float wait = 0.0f, bool willWait = true) {
    auto step = std::make_shared<TestRecordStep>();
    step->label = std::move(label);
    step->wait = wait;
    step->willWait = willWait;
    return step;
}

// The label stays at its default, so checks built here write "check:..." lines. A test that needs
// the check to take time sets wait on the returned step.
std::shared_ptr<TestCheckStep> Check(bool answer, StepOutcome onTrue, StepOutcome onFalse) {
    auto step = std::make_shared<TestCheckStep>();
    step->answer = answer;
    step->onTrue = std::move(onTrue);
    step->onFalse = std::move(onFalse);
    return step;
}

std::shared_ptr<ActionWait> Wait(float seconds) {
    auto step = std::make_shared<ActionWait>();
    step->seconds = seconds;
    return step;
}

// A runtime at the default 1/60 s frames, with the runner and the state handler at hand.
class ActionListTest : public ::testing::Test {
  protected:
    // Clearing at both ends keeps lines from crossing between tests. The destructor's body runs
    // before the members are destroyed, so this happens while the runtime still exists.
    ActionListTest() { Journal().clear(); }
    ~ActionListTest() override { Journal().clear(); }

    // The object belongs to the world, and the returned reference is good only as long as that
    // object lives. Tests with a loop call this once per case and so start from a new component
    // each time.
    Cutscene& MakeCutscene(const std::string& name, std::vector<std::shared_ptr<Action>> steps) {
        auto& cutscene = world.CreateObject(name).AddComponent<Cutscene>();
        cutscene.actions = std::move(steps);
        return cutscene;
    }

    // The order of these members matters. The log capture is built before the runtime and
    // destroyed after it, and the three references below are taken from the runtime, so they must
    // come after it.
    engine::LogCapture log;
    engine::Runtime rt;
    engine::World& world = rt.GetWorld();
    ActionRunner& runner = rt.Service<ActionRunner>();
    StateHandler& state = rt.Service<StateHandler>();
};

TEST_F(ActionListTest, AWaitHoldsTheListForItsSecondsOfGameTime) {
    // The wait ends at frame 30, where "poll" first runs. Its own 0.25 s is 15 frames, so it runs
    // again at frame 45, finishes, and "end" follows in that same frame.
    Cutscene& cutscene = MakeCutscene("Intro", {Wait(0.5f), Record("poll", 0.25f), Record("end")});
    cutscene.Interact();

    rt.Run(29);
    EXPECT_TRUE(Journal().empty()) << "0.5 s is 30 frames of 1/60 s";
    EXPECT_TRUE(cutscene.IsRunning());
    rt.Step();
    EXPECT_EQ(Journal(), (Lines{"poll:run@30"}));

    rt.Run(15);
    EXPECT_EQ(Journal(), (Lines{"poll:run@30", "poll:run@45", "end:run@45"}))
        << "a step is run again once the wait it asked for is over, and the list goes on in "
           "the same frame";
    EXPECT_FALSE(cutscene.IsRunning());
}

// The same two steps run with the flag on and off. With it, "next" comes after the second run of
// "slow" at frame 60; without it, "next" runs at frame 0 while "slow" still gets its second run at
// frame 60.
TEST_F(ActionListTest, WillWaitDecidesWhetherTheListWaitsForAStep) {
    struct Run {
        const char* label;
        int frame;  // after the start
    };
    struct Case {
        bool willWait;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {true, {{"slow", 0}, {"slow", 60}, {"next", 60}}},
        {false, {{"slow", 0}, {"next", 0}, {"slow", 60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.willWait ? "willWait" : "no willWait");
        Journal().clear();
        // The frame count goes on from case to case: 60 + 120 frames pass in the first, so the
        // second starts at frame 180. Expected lines are therefore built relative to this start.
        const auto start = rt.GetTime().FrameCount();
        Lines expected;
        for (const auto& r : c.runs)
            expected.push_back(std::string(r.label) + ":run@" + std::to_string(start + r.frame));
        Cutscene& cutscene =
            MakeCutscene("Scene", {Record("slow", 1.0f, c.willWait), Record("next")});
        cutscene.Interact();
        rt.Run(60);
        EXPECT_EQ(Journal(), expected);
        EXPECT_FALSE(cutscene.IsRunning());
        // Two more seconds give a step left behind by the list time to show up, were it still
        // scheduled.
        rt.Run(120);
        EXPECT_EQ(Journal(), expected) << "a step that finished is not run again";
    }
}

TEST_F(ActionListTest, ACheckThatAsksForTimeIsWaitedForEvenWithoutWillWait) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        Journal().clear();
        const std::string start = Frame();
        // Step indices count from 0, so JumpTo(2) lands on "chosen" and passes over index 1. The
        // false answer stops the list, which leaves only the check's own two lines.
        auto check = Check(answer, StepOutcome::JumpTo(2), StepOutcome::Stop());
        check->wait = 0.5f;
        check->willWait = false;
        Cutscene& cutscene =
            MakeCutscene("Choice", {check, Record("passed over"), Record("chosen")});
        cutscene.Interact();
        // The 0.5 s are 30 frames: after 29 the question has not been asked, and the single step
        // that follows brings the answer and, if true, the jump within that frame.
        rt.Run(29);
        EXPECT_EQ(Journal(), (Lines{"check:run@" + start})) << "the list waits for the answer";
        EXPECT_TRUE(cutscene.IsRunning());
        rt.Step();
        Lines expected{"check:run@" + start, "check:check"};
        if (answer)
            expected.push_back("chosen:run@" + Frame());
        EXPECT_EQ(Journal(), expected);
        EXPECT_FALSE(cutscene.IsRunning());
    }
}

TEST_F(ActionListTest, ACheckTakesTheOutputItsAnswerPicks) {
    // These two targets are made once, outside the loop, because the outcomes in the table refer
    // to them.
    Cutscene& other = MakeCutscene("Other", {Record("other")});
    auto asset = std::make_shared<ActionListAsset>();
    asset->name = "Shared";
    asset->actions = {Record("asset")};

    struct Case {
        const char* name;
        bool answer;
        StepOutcome onTrue;
        StepOutcome onFalse;
        Lines journal;
    };
    // No frame passes in this test, hence the "@0" in each expected run line and the check that
    // the list is over right after Interact. The jump to 3 goes from the check at index 0 straight
    // to "c", leaving out "a" and "b".
    const Case cases[] = {
        {"true continues",
         true,
         StepOutcome::Continue(),
         StepOutcome::Stop(),
         {"check:check", "a:run@0", "b:run@0", "c:run@0"}},
        {"false stops", false, StepOutcome::Continue(), StepOutcome::Stop(), {"check:check"}},
        {"jump to a step",
         true,
         StepOutcome::JumpTo(3),
         StepOutcome::Stop(),
         {"check:check", "c:run@0"}},
        {"run a cutscene",
         true,
         StepOutcome::RunCutscene(&other),
         StepOutcome::Stop(),
         {"check:check", "other:run@0"}},
        {"false runs an asset",
         false,
         StepOutcome::Stop(),
         StepOutcome::RunAsset(asset),
         {"check:check", "asset:run@0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        Cutscene& cutscene = MakeCutscene("Branching", {Check(c.answer, c.onTrue, c.onFalse),
                                                        Record("a"), Record("b"), Record("c")});
        cutscene.Interact();
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_FALSE(cutscene.IsRunning());
    }
}

TEST_F(ActionListTest, AJumpOutsideTheListOrARunOfNoListEndsItWithAWarning) {
    Cutscene& outside = MakeCutscene(
        "Outside", {Check(true, StepOutcome::JumpTo(7), StepOutcome::Stop()), Record("a")});
    outside.Interact();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "jumps to step 7"));

    // An outcome of kind RunList with neither a cutscene nor an asset filled in, which the factory
    // functions used elsewhere do not produce here. The list must end without falling through to
    // "a".
    StepOutcome nowhere;
    nowhere.kind = StepOutcomeKind::RunList;
    Cutscene& unset =
        MakeCutscene("Unset", {Check(true, nowhere, StepOutcome::Stop()), Record("a")});
    unset.Interact();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "leads to another list, but none is set"));
    EXPECT_EQ(Journal(), (Lines{"check:check", "check:check"}));
    EXPECT_EQ(runner.RunningCount(), 0u);
}

TEST_F(ActionListTest, SkippingCallsEachRemainingStepsSkipInOrderAndFollowsChecks) {
    // The indices matter here: "beside" is 0, the 5 s wait is 2, the check is 4, "never" is 5 and
    // "third" is 6. The check answers false, so its JumpTo(6) leaves out "never" during a skip
    // just as it would in play.
    Cutscene& cutscene =
        MakeCutscene("Long", {Record("beside", 10.0f, false), Record("first"), Wait(5.0f),
                              Record("second", 2.0f),
                              Check(false, StepOutcome::Continue(), StepOutcome::JumpTo(6)),
                              Record("never"), Record("third")});
    cutscene.Interact();
    // Ten frames are far less than the 5 s wait, so the list is held at index 2 while "beside",
    // which has willWait off, is still counting its 10 s.
    rt.Run(10);
    ASSERT_EQ(Journal(), (Lines{"beside:run@0", "first:run@0"}));
    ASSERT_EQ(state.State(), GameState::Cutscene);
    Journal().clear();

    cutscene.Skip();

    EXPECT_EQ(Journal(),
              (Lines{"beside:skip", "second:skip", "check:skip", "check:check", "third:skip"}))
        << "the step running beside the list first, then the wait in hand (which has no log), "
           "then the rest along the check's branch";
    EXPECT_FALSE(cutscene.IsRunning()) << "a skipped wait ends at once";
    EXPECT_EQ(state.State(), GameState::Normal);
    // 700 frames are over 11 s, longer than the 10 s that "beside" asked for, so a run of it still
    // pending would add a line by now.
    rt.Run(700);
    EXPECT_EQ(Journal().size(), 5u) << "nothing of the skipped list runs afterwards";
}

TEST_F(ActionListTest, SkippingARunningListThatRunsAnotherSkipsThatOneToo) {
    auto asset = std::make_shared<ActionListAsset>();
    asset->name = "Ending";
    asset->actions = {Record("ending", 3.0f)};
    Cutscene& cutscene = MakeCutscene(
        "Opening", {Wait(1.0f), Check(true, StepOutcome::RunAsset(asset), StepOutcome::Stop())});
    cutscene.Interact();
    // The skip ends the wait, asks the check, and follows its answer into the asset. The asset's
    // step is written down as skipped, with no run line, so the skip carries over to a list that
    // starts while it is under way.
    runner.SkipBlocking();
    EXPECT_EQ(Journal(), (Lines{"check:skip", "check:check", "ending:skip"}));
    EXPECT_EQ(runner.RunningCount(), 0u);
    EXPECT_EQ(state.State(), GameState::Normal);
}

TEST_F(ActionListTest, ABlockingListPutsTheGameInTheCutsceneStateUntilItEnds) {
    Cutscene& blocking = MakeCutscene("Blocking", {Wait(1.0f)});
    Cutscene& background = MakeCutscene("Ambience", {Wait(3.0f)});
    background.actionListType = ActionListType::RunInBackground;

    background.Interact();
    EXPECT_EQ(state.State(), GameState::Normal) << "a background list leaves play alone";
    blocking.Interact();
    EXPECT_EQ(state.State(), GameState::Cutscene) << "at once, not from the next frame";
    EXPECT_FALSE(state.IsInGameplay());
    // The blocking wait is 60 frames, so it still holds at 59 and ends with the next step. The
    // background list needs 180 frames and outlasts it, which shows that the state depends on the
    // blocking list alone.
    rt.Run(59);
    EXPECT_EQ(state.State(), GameState::Cutscene);
    rt.Step();
    EXPECT_EQ(state.State(), GameState::Normal);
    EXPECT_TRUE(background.IsRunning());

    blocking.Interact();
    state.SetPaused(true);
    // With game time moving, 120 frames would be twice what the wait needs. A skip does not depend
    // on that clock, so it can end the list during the pause.
    rt.Run(120);
    EXPECT_TRUE(blocking.IsRunning()) << "its wait is game time, which stands still";
    runner.Skip(blocking);
    EXPECT_FALSE(blocking.IsRunning());
    EXPECT_EQ(state.State(), GameState::Paused) << "the end of a cutscene does not unpause";
    state.SetPaused(false);
    EXPECT_EQ(state.State(), GameState::Normal);
}

TEST_F(ActionListTest, ACutsceneWhoseObjectGoesEndsItsRunAndFreesPlay) {
    Cutscene& cutscene = MakeCutscene("Doomed", {Wait(5.0f), Record("after")});
    cutscene.Interact();
    ASSERT_EQ(state.State(), GameState::Cutscene);
    // The cutscene reference must not be used after the next step, since its object is gone; the
    // test asks the runner and the state handler instead. The 400 frames go past the 300 that the
    // wait would have taken, so a surviving run would have reached "after".
    world.Destroy(cutscene.gameObject());
    rt.Step();
    EXPECT_EQ(state.State(), GameState::Normal);
    EXPECT_EQ(runner.RunningCount(), 0u);
    rt.Run(400);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(ActionListTest, ARunningCutsceneIsNotStartedTwice) {
    Cutscene& cutscene = MakeCutscene("Once", {Record("start"), Wait(1.0f)});
    // The second call gives back the first run's handle instead of starting over, so a caller can
    // hold on to the result either way. The journal shows "start" once.
    const auto first = runner.Run(cutscene);
    const auto second = runner.Run(cutscene);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Journal(), (Lines{"start:run@0"}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is running already"));
}

TEST_F(ActionListTest, EachRunOfAnAssetHasItsOwnSteps) {
    // Two runs overlap, started at frames 0 and 30, and each ends 60 frames after its own start.
    // If they shared step objects, the second start would find "show" with isRunning set, finish
    // it at once and run "hide" at frame 30.
    auto asset = std::make_shared<ActionListAsset>();
    asset->name = "Found";
    asset->actions = {Record("show", 1.0f), Record("hide")};
    runner.Run(*asset);
    rt.Run(30);
    runner.Run(*asset);
    rt.Run(30);
    EXPECT_EQ(Journal(), (Lines{"show:run@0", "show:run@30", "show:run@60", "hide:run@60"}));
    rt.Run(30);
    EXPECT_EQ(Journal().back(), "hide:run@90");
    EXPECT_FALSE(runner.IsRunning(*asset));
}

TEST_F(ActionListTest, AnObjectParameterComesBeforeTheConstantIdBeforeTheEditorValue) {
    auto& editor = world.CreateObject("Editor");
    auto& constant = world.CreateObject("Constant");
    constant.AddComponent<ConstantId>().id = 7;
    auto& given = world.CreateObject("Given");

    struct Case {
        const char* name;
        int parameterID;
        int constantID;
        bool passObject;
        const char* chosen;
        const char* warning;
    };
    // A parameterID of -1 means no parameter and a constantID of 0 means no constant, and neither
    // warns. An ID that is set but cannot be used warns and passes the choice on: parameter 3 is
    // not in a list of two, so constant 7 decides, and constant 99 matches no object, so the
    // editor value does.
    const Case cases[] = {
        {"the parameter", 0, 7, true, "target:Given", nullptr},
        {"the constant ID without a parameter", -1, 7, true, "target:Constant", nullptr},
        {"the editor value", -1, 0, false, "target:Editor", nullptr},
        {"a parameter the list lacks", 3, 7, true, "target:Constant", "has no parameter 3"},
        {"a parameter of another type", 1, 7, true, "target:Constant", "is of type Integer"},
        {"an unknown constant ID", -1, 99, false, "target:Editor", "constant ID 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        // The log is emptied for each case, or the warnings of an earlier case would satisfy a
        // later one and spoil the count of zero.
        log.Clear();
        auto step = std::make_shared<TestTargetStep>();
        step->target = engine::Ref<engine::GameObject>(&editor);
        step->parameterID = c.parameterID;
        step->constantID = c.constantID;
        Cutscene& cutscene = MakeCutscene("Chooser", {step});
        cutscene.useParameters = true;
        ActionParameter object;
        object.parameterType = ParameterType::GameObject;
        // The order gives the parameters their numbers in the table: 0 is an object without a
        // value, which InteractWith fills, and 1 is an integer, used for the case of the wrong
        // type.
        cutscene.parameters = {object, ActionParameter::OfInteger(4)};
        if (c.passObject)
            cutscene.InteractWith(&given);
        else
            cutscene.Interact();
        EXPECT_EQ(Journal(), (Lines{c.chosen}));
        if (c.warning)
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
        else
            EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    }
}

TEST_F(ActionListTest, ValuesReachStepsOnlyThroughAListThatUsesParameters) {
    auto& given = world.CreateObject("Given");
    auto step = std::make_shared<TestTargetStep>();
    // The step has no target and no constant ID, so "none" in the journal means that the parameter
    // gave it nothing.
    step->parameterID = 0;
    auto asset = std::make_shared<ActionListAsset>();
    asset->name = "Locker";
    asset->actions = {step};
    asset->parameters = {ActionParameter::OfObject(nullptr)};

    rt.Service<ActionRunner>().RunAsset(asset.get(), &given);
    EXPECT_EQ(Journal(), (Lines{"target:none"}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "does not use parameters"));

    asset->useParameters = true;
    rt.Service<ActionRunner>().RunAsset(asset.get(), &given);
    EXPECT_EQ(Journal().back(), "target:Given");
    EXPECT_EQ(asset->parameters.front().gameObject.Get(), nullptr)
        << "a run's values do not change what the asset declares";

    // A value of the wrong type is refused with a warning and the run keeps what the asset
    // declares, a null object. That the result is "none" and not "Given" also shows that the
    // previous run left nothing behind.
    runner.Run(*asset, {ActionParameter::OfString("text")});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is of type GameObject, not String"));
    EXPECT_EQ(Journal().back(), "target:none");
}

TEST_F(ActionListTest, AListThatJumpsBackWithoutWaitingIsHeldToItsStepsPerFrame) {
    // The check jumps to itself and never waits, so one "check:check" line stands for one step
    // taken. Interact uses up the first frame's allowance and the two frames after it add one
    // each, which makes three times the limit.
    auto loop = Check(true, StepOutcome::JumpTo(0), StepOutcome::Stop());
    Cutscene& cutscene = MakeCutscene("Loop", {loop});
    cutscene.Interact();
    EXPECT_EQ(Journal().size(), static_cast<size_t>(ActionRunner::kMaxStepsPerFrame));
    EXPECT_TRUE(cutscene.IsRunning());
    rt.Run(2);
    EXPECT_EQ(Journal().size(), 3u * ActionRunner::kMaxStepsPerFrame)
        << "the list goes on in each frame, and the frame ends";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "one warning, not one per frame";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "without waiting"));

    Journal().clear();
    // A skip follows the same jump and would not end by itself, so it has a bound of its own and a
    // separate warning.
    cutscene.Skip();
    EXPECT_FALSE(cutscene.IsRunning()) << "a skip of a loop ends too";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "skipping cutscene \"Loop\" went past"));
}

TEST_F(ActionListTest, ListsThatStartEachOtherWithoutWaitingGoOnInTheNextFrame) {
    // Each list needs the other's address, so both are made empty first and get their steps
    // afterwards.
    Cutscene& ping = MakeCutscene("Ping", {});
    Cutscene& pong = MakeCutscene("Pong", {});
    ping.actions = {Check(true, StepOutcome::RunCutscene(&pong), StepOutcome::Stop())};
    pong.actions = {Check(true, StepOutcome::RunCutscene(&ping), StepOutcome::Stop())};
    ping.Interact();
    EXPECT_EQ(Journal().size(), static_cast<size_t>(ActionRunner::kMaxNesting));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "lists deep without a wait"));
    EXPECT_EQ(runner.RunningCount(), 1u) << "the list started last waits for the next frame";
    rt.Step();
    // With N for kMaxNesting, the first call leaves N checks. The next frame takes up the one list
    // left waiting, which adds 1, and that list may start N more in turn: N + 1 + N.
    EXPECT_EQ(Journal().size(), 2u * ActionRunner::kMaxNesting + 1)
        << "the list taken up in the frame, and as many as it may start";
}

// Scene data: a cutscene and an asset written as files, with their steps by type name.
class ActionListFileTest : public ActionListTest {
  protected:
    // Only the folder is registered here. The tests write their files into it afterwards, and must
    // do so before they load the scene.
    ActionListFileTest() { rt.Loader().AddSource(content.Folder()); }
    engine::test::TempContent content;
};

TEST_F(ActionListFileTest, CutscenesAndAssetsComeFromSceneData) {
    content.Assets("Lists", R"([{"type": "ActionListAsset", "name": "Outro",
        "actionListType": "RunInBackground",
        "actions": [{"type": "TestRecordStep", "label": "outro"}]}])");
    // The first check answers false and jumps over "skipped" to index 3. The second leaves out
    // "answer", keeps its default of true and runs the asset by name. The list starts in frame 1
    // and waits 15 frames, which gives "outro" frame 16.
    content.Scene("Hall", R"({"objects": [
        {"name": "Intro", "components": [{"type": "Cutscene", "runOnStart": true,
            "actions": [
                {"type": "ActionWait", "seconds": 0.25},
                {"type": "TestCheckStep", "answer": false,
                 "onFalse": {"kind": "JumpTo", "stepIndex": 3}},
                {"type": "TestRecordStep", "label": "skipped"},
                {"type": "TestCheckStep", "onTrue": {"kind": "RunList", "asset": "Outro"}}]}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Hall")) << ::testing::PrintToString(rt.Loader().LastErrors());
    rt.Step();
    EXPECT_EQ(state.State(), GameState::Cutscene) << "run when the scene starts";
    rt.Run(15);
    EXPECT_EQ(Journal(), (Lines{"check:check", "check:check", "outro:run@16"}));
    EXPECT_EQ(state.State(), GameState::Normal);
}

TEST_F(ActionListFileTest, ListParametersReachVariablesOperationArgumentsAndThePause) {
    // Parameter 0 is text and parameter 1 a number. The first two steps take them in place of
    // their fields, so Count goes from 5 to 8. The third points at parameter 0, which is text, so
    // it falls back to its intValue of 100 and Count ends at 108.
    content.Scene("Hall", R"({
        "variables": [{"id": 0, "label": "Found", "type": "String", "value": ""},
                      {"id": 1, "label": "Count", "type": "Integer", "value": 5}],
        "objects": [
        {"name": "Message", "components": [{"type": "Text"}]},
        {"name": "Found", "components": [{"type": "Cutscene", "useParameters": true,
            "parameters": [{"label": "text", "parameterType": "String"},
                           {"label": "count", "parameterType": "Integer"}],
            "actions": [
                {"type": "ActionSetVariable", "location": "Local", "variableID": 0,
                 "stringValue": "editor", "parameterID": 0},
                {"type": "ActionSetVariable", "location": "Local", "variableID": 1,
                 "increase": true, "parameterID": 1},
                {"type": "ActionSetVariable", "location": "Local", "variableID": 1,
                 "increase": true, "intValue": 100, "parameterID": 0},
                {"type": "ActionCallOperation", "target": "Message", "operation": "SetText",
                 "argumentKind": "string", "stringArgument": "editor",
                 "argumentParameterID": 0},
                {"type": "ActionPauseGame"}]}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Hall")) << ::testing::PrintToString(rt.Loader().LastErrors());
    rt.Step();
    auto* found = world.Find("Found")->GetComponent<Cutscene>();
    // The steps have no waits, so all five are done when this returns and the results can be read
    // without another frame.
    found->Interact(
        {ActionParameter::OfString("Teddy Bear was found.", 0), ActionParameter::OfInteger(3, 1)});
    auto& vars = rt.Service<Variables>();
    EXPECT_EQ(vars.GetLocalString(0), "Teddy Bear was found.");
    EXPECT_EQ(vars.GetLocalInt(1), 108) << "5 + the parameter 3, then + 100 from the field";
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "parameter 0 is of type String, not Integer"));
    EXPECT_EQ(world.Find("Message")->GetComponent<engine::Text>()->GetText(),
              "Teddy Bear was found.");
    EXPECT_EQ(state.State(), GameState::Paused);
}

// Needs no runtime, only the process-wide registry that the step types are registered in.
TEST(ActionRegistryTest, BuiltInStepsCarryTheirEditorMetadata) {
    const auto& registry = engine::Registry::Instance();
    for (const char* name :
         {"ActionSetVariable", "ActionCheckVariable", "ActionWait", "ActionCallOperation",
          "ActionRunList", "ActionChangeScene", "ActionMenu", "ActionPauseGame"}) {
        SCOPED_TRACE(name);
        const engine::TypeInfo* type = registry.Find(name);
        // A failed assertion ends the whole test, not just this name, and so keeps the lines below
        // from using a null type.
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->IsA(Action::StaticType()));
        EXPECT_FALSE(type->IsAbstract());
        EXPECT_FALSE(type->Category().empty());
        EXPECT_FALSE(type->Title().empty());
        EXPECT_FALSE(type->Description().empty());
        // The field is declared once for steps in general, so finding it on a concrete type shows
        // that the lookup reaches inherited fields.
        EXPECT_NE(type->FindField("willWait"), nullptr);
    }
    EXPECT_NE(registry.Find("ActionCheckVariable")->FindField("onFalse"), nullptr);
    EXPECT_EQ(registry.Find("ActionWait")->FindField("onFalse"), nullptr)
        << "only checks have two outputs";
    EXPECT_TRUE(registry.Find("Action")->IsAbstract());
}

}  // namespace
}  // namespace mirewind::framework
