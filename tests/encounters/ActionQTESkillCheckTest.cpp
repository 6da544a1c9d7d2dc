/*
 * Drives a cutscene step that shows a menu with a filling bar, runs a timed key event beside it,
 * and branches on where the bar was stopped. The scene is built from JSON text holding two action
 * lists, one with fixed values and one that takes them from parameters. A test queues the random
 * numbers for the bar, starts a list with Interact, advances frames and presses keys, then reads
 * from two text objects which branch the list took. The bar's last result is static and outlives a
 * run, so tests that depend on it set it first.
 */
#include "encounters/ActionQTESkillCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "encounters/SkillCheckFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/animation/Animator.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/FrameworkSettings.h"
#include "platform/framework/Menu.h"
#include "platform/framework/QuickTimeEvents.h"

namespace mirewind {
namespace {

using engine::LogLevel;
using framework::QTEState;

// A list holding the skill check, then "Won" written on the first branch only and "Reached"
// on both, so a test sees which branch was taken and that the list went on.
std::string EncounterList(const std::string& name, const std::string& list,
                          const std::string& step) {
    // The text begins with a comma because it is added to objects already listed. `step` must end
    // in a comma, and so must `list` unless it is empty, as more fields follow both. On a failed
    // check the list jumps to index 2, past the action that writes "Won" at index 1.
    return R"(,
        {"name": ")" +
           name + R"(", "components": [{"type": "Cutscene", )" + list + R"(
            "actions": [
                {"type": "ActionQTESkillCheck", )" +
           step + R"(
                 "onFalse": {"kind": "JumpTo", "stepIndex": 2}},
                {"type": "ActionCallOperation", "target": "Won", "operation": "SetText",
                 "argumentKind": "string", "stringArgument": "yes"},
                {"type": "ActionCallOperation", "target": "Reached", "operation": "SetText",
                 "argumentKind": "string", "stringArgument": "yes"}]}]})";
}

// "Encounter" uses its editor values; "Parameterised" takes all three from its parameters,
// whose declared values are those of "Encounter", while its own editor values would not run.
std::string EncounterObjects() {
    // The IDs 0, 1 and 2 in the step match the order of the declared parameters: menu, input,
    // seconds. Tests pass the same numbers when they override one of them.
    return R"(,
        {"name": "Won", "components": [{"type": "Text"}]},
        {"name": "Reached", "components": [{"type": "Text"}]})" +
           EncounterList("Encounter", "",
                         R"("menuName": "SkillCheck", "inputName": "space", "duration": 2.0,)") +
           EncounterList("Parameterised", R"("useParameters": true,
            "parameters": [
                {"label": "menu", "parameterType": "String", "stringValue": "SkillCheck"},
                {"label": "input", "parameterType": "String", "stringValue": "space"},
                {"label": "seconds", "parameterType": "Float", "floatValue": 2.0}],)",
                         R"("menuName": "Nowhere", "inputName": "", "duration": 0.0,
                 "menuNameParameterID": 0, "inputNameParameterID": 1,
                 "durationParameterID": 2,)");
}

class ActionQTESkillCheckTest : public test::SkillCheckTest {
  protected:
    // The animator is added for the test that counts its triggers; 0.25 is the delay in seconds
    // before the bar shows.
    ActionQTESkillCheckTest()
        : SkillCheckTest(
              0.25f, EncounterObjects(),
              R"({"type": "Animator", "runtimeAnimatorController": "SkillCheckAnimation"},)") {}

    framework::Cutscene& Encounter(const char* name = "Encounter") {
        return *world.Find(name)->GetComponent<framework::Cutscene>();
    }
    // The cast is unchecked and relies on the skill check being the first action in both lists.
    ActionQTESkillCheck& Step(const char* list = "Encounter") {
        return static_cast<ActionQTESkillCheck&>(*Encounter(list).actions.at(0));
    }
    // Runs the encounter with a bar whose window is (0.5, 0.75] and which shows after 1/4 s.
    void Run() {
        // Must come before Interact, so that the numbers are waiting when the bar draws them.
        QueueBar();
        Encounter().Interact();
    }
    // Parameters passed here replace the declared ones with the same ID; those left out keep their
    // declared values, so a test can change the time alone.
    void RunWith(std::vector<framework::ActionParameter> parameters) {
        QueueBar();
        Encounter("Parameterised").Interact(parameters);
    }
    // Drawn in the order they are queued, so the two lines must not be swapped.
    void QueueBar() {
        rt.GetRandom().QueueFloat(0.5f);
        rt.GetRandom().QueueFloat(0.25f);
    }
    // Needed between runs in one test, because Branch would otherwise report the outcome of the
    // previous run.
    void ClearTexts() {
        world.Find("Won")->GetComponent<engine::Text>()->SetText("");
        world.Find("Reached")->GetComponent<engine::Text>()->SetText("");
    }
    bool MenuOn() { return rt.Service<framework::Menus>().Find(kMenu)->IsOn(); }
    std::string Text(const char* object) {
        return world.Find(object)->GetComponent<engine::Text>()->GetText();
    }
    // "won", "lost", or "running" while the list has not reached its end.
    std::string Branch() {
        // "Reached" is looked at first because both branches end by writing it; until then an
        // empty "Won" says nothing about the outcome.
        if (Text("Reached").empty())
            return "running";
        return Text("Won") == "yes" ? "won" : "lost";
    }
    // Can be initialised here because `rt` belongs to the base class, which is constructed before
    // this member.
    framework::QuickTimeEvents& events = rt.Service<framework::QuickTimeEvents>();
};

TEST_F(ActionQTESkillCheckTest, IsACustomCheckStepWithItsTitle) {
    const auto& type = ActionQTESkillCheck::StaticType();
    EXPECT_EQ(type.Category(), framework::Action::kCustomCategory);
    EXPECT_EQ(type.Title(), "SkillCheck");
    EXPECT_NE(type.Description().find("input settings"), std::string::npos);
    EXPECT_TRUE(ActionQTESkillCheck().IsCheck());
}

// One press of space answers both the event and the bar. At 0.625 the bar is inside its window and
// at 0.375 before it, while the event is won both times, so just the bar can account for the
// different branches.
TEST_F(ActionQTESkillCheckTest, TheBranchIsTheBarsOutcomeNotTheEvents) {
    Run();
    EXPECT_TRUE(Step().isRunning);
    EXPECT_TRUE(MenuOn()) << "the menu holding the bar is shown while the event runs";
    EXPECT_TRUE(events.IsRunning());
    ASSERT_TRUE(FillTo(0.625f));
    PressSpace();
    EXPECT_EQ(events.GetState(), QTEState::Win);
    EXPECT_EQ(Branch(), "running") << "the step sees the event's end in the next frame";
    rt.Step();
    EXPECT_EQ(Branch(), "won");
    EXPECT_FALSE(MenuOn());
    EXPECT_FALSE(Step().isRunning);
    EXPECT_FALSE(Check().Enabled()) << "the bar went with its menu";

    ClearTexts();
    Run();
    // 0.375 lies below the window's lower bound of 0.5.
    ASSERT_TRUE(FillTo(0.375f));
    PressSpace();
    rt.Step();
    EXPECT_EQ(events.GetState(), QTEState::Win) << "the event itself was won";
    EXPECT_EQ(Branch(), "lost") << "but the bar stopped before its window";
}

TEST_F(ActionQTESkillCheckTest, AnEventThatEndsFirstLeavesTheBarUnjudgedOrFailed) {
    // The bar shows after 0.25 s. An event of 0.5 s leaves it 0.25 s, too little to fill, so no
    // result is set; within 1.5 s it fills up and fails by itself. Both end on the same branch.
    const struct {
        const char* why;
        float seconds;
        SkillCheckResult result;
    } table[] = {
        {"time is up while the bar fills", 0.5f, SkillCheckResult::NONE},
        {"the bar fills up while the event runs on", 1.5f, SkillCheckResult::LOSE},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.why);
        ClearTexts();
        RunWith({framework::ActionParameter::OfFloat(row.seconds, 2)});
        // Stops as soon as the list has ended. The limit of 40 frames turns a step that never
        // finishes into a failed check and not an endless loop.
        for (int frame = 0; frame < 40 && Branch() == "running"; ++frame)
            rt.Step();
        EXPECT_EQ(events.GetState(), QTEState::Lose);
        EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), row.result);
        EXPECT_EQ(Branch(), "lost");
        EXPECT_FALSE(MenuOn());
    }
}

TEST_F(ActionQTESkillCheckTest, TheEventsOwnInputCanDifferFromTheBars) {
    // The event now waits for "a", while the bar still listens for space.
    RunWith({framework::ActionParameter::OfString("a", 1)});
    ASSERT_TRUE(FillTo(0.625f));
    PressSpace();
    ASSERT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::WIN);
    // The bar is already won, but the step lasts as long as the event does, so a few more frames
    // change nothing until "a" is pressed.
    rt.Run(3);
    EXPECT_EQ(Branch(), "running") << "the event waits for its own key";
    EXPECT_TRUE(MenuOn());
    rt.Service<engine::Keyboard>().Press("a");
    rt.Run(2);
    EXPECT_EQ(Branch(), "won");
}

TEST_F(ActionQTESkillCheckTest, WithoutInputOrTimeTheStepEndsAtOnceAndFollowsTheLastResult) {
    using framework::InputMethod;
    // Each row gives one combination of input method, event type, key and time, and whether the
    // event should start. An empty input is accepted just in the last row, on the touch screen
    // with a plain key press.
    const struct {
        const char* why;
        InputMethod method;
        QTEType type;
        const char* input;
        float seconds;
        bool runs;
    } table[] = {
        {"no input off the touch screen", InputMethod::MouseAndKeyboard, QTEType::SingleKeypress,
         "", 2.0f, false},
        {"no input with a controller", InputMethod::KeyboardOrController, QTEType::HoldKey, "",
         2.0f, false},
        {"the axis type without input", InputMethod::TouchScreen, QTEType::SingleAxis, "", 2.0f,
         false},
        {"no time", InputMethod::MouseAndKeyboard, QTEType::SingleKeypress, "space", 0.0f, false},
        {"time below nothing", InputMethod::TouchScreen, QTEType::ButtonMash, "space", -1.0f,
         false},
        {"no input on the touch screen", InputMethod::TouchScreen, QTEType::SingleKeypress, "",
         2.0f, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.why);
        // Both earlier results are tried, so a step that always gave the same answer would fail in
        // one of the two passes.
        for (SkillCheckResult last : {SkillCheckResult::WIN, SkillCheckResult::LOSE}) {
            ClearTexts();
            SkillCheckEventUI::skillCheckResult() = last;
            rt.Service<framework::FrameworkSettings>().SetInputMethod(row.method);
            // These are the step's own editor fields and they persist from row to row, which is
            // why each pass sets all three.
            Step().qteType = row.type;
            Step().inputName = row.input;
            Step().duration = row.seconds;
            rt.GetRandom().ClearQueued();
            Encounter().Interact();
            // The run that does start is skipped to its end, so that the next pass does not find
            // it still going.
            if (row.runs) {
                EXPECT_TRUE(MenuOn());
                EXPECT_TRUE(events.IsRunning());
                Encounter().Skip();
                continue;
            }
            // The step ends within the Interact call, with no frame in between, and follows the
            // result set above.
            EXPECT_FALSE(MenuOn()) << "the bar is never shown";
            EXPECT_FALSE(Step().isRunning);
            EXPECT_EQ(Branch(), last == SkillCheckResult::WIN ? "won" : "lost");
        }
    }
}

TEST_F(ActionQTESkillCheckTest, AMenuNameThatNamesNoMenuRunsTheEventAlone) {
    // Stands for the result of an earlier check. With no bar on screen, nothing replaces it during
    // the run.
    SkillCheckEventUI::skillCheckResult() = SkillCheckResult::WIN;
    Encounter("Parameterised").Interact({framework::ActionParameter::OfString("Nowhere", 0)});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no menu named \"Nowhere\""));
    EXPECT_FALSE(MenuOn());
    EXPECT_TRUE(events.IsRunning());
    // Wins the event, which still has the declared key and time although its menu was not found.
    PressSpace();
    rt.Step();
    EXPECT_EQ(Branch(), "won") << "the last result, from an earlier check";
}

TEST_F(ActionQTESkillCheckTest, ParametersReplaceTheMenuTheInputAndTheTime) {
    rt.Service<framework::FrameworkSettings>().SetInputMethod(
        framework::InputMethod::MouseAndKeyboard);
    // The time of 0.375 s is three frames of 0.125 s, so after one frame two thirds of it remain.
    RunWith({framework::ActionParameter::OfString("SkillCheck", 0),
             framework::ActionParameter::OfString("return", 1),
             framework::ActionParameter::OfFloat(0.375f, 2)});
    EXPECT_TRUE(MenuOn());
    EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), 1.0f);
    rt.Step();
    EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), 2.0f / 3.0f);
    // Wins the event with its own key. The bar never received its space key, so the check still
    // fails.
    rt.Service<engine::Keyboard>().Press("return");
    rt.Run(2);
    EXPECT_EQ(events.GetState(), QTEState::Win);
    EXPECT_EQ(Branch(), "lost") << "the bar was never stopped";
    // Parameter values apply to the run alone and are not written into the step's fields.
    EXPECT_EQ(Step("Parameterised").menuName, "Nowhere")
        << "the editor values stay for the next run";
    EXPECT_EQ(Step("Parameterised").inputName, "");
}

TEST_F(ActionQTESkillCheckTest, TheMenuCanvassAnimatorHearsTheEventOnlyWhenAsked) {
    auto& animator = *world.Find("SkillCheckCanvas")->GetComponent<engine::Animator>();
    for (bool animateUI : {false, true}) {
        SCOPED_TRACE(animateUI);
        Step().animateUI = animateUI;
        // The count keeps growing over both passes, so each pass compares it with its own starting
        // point.
        const int before = animator.TriggerCount("Win");
        Run();
        // Pressed before any frame has passed, while the bar is still in its delay: the event is
        // won, which is what the trigger reports, but the bar is not.
        PressSpace();
        rt.Step();
        EXPECT_EQ(Branch(), "lost") << "pressed during the delay";
        EXPECT_EQ(animator.TriggerCount("Win") - before, animateUI ? 1 : 0);
        ClearTexts();
    }
}

// Skips twice: once after the bar was stopped inside its window but before the step noticed, and
// once with nothing pressed. The first keeps the result already reached; the second makes the
// event end as lost.
TEST_F(ActionQTESkillCheckTest, SkippingEndsTheEventAndHidesTheMenu) {
    Run();
    ASSERT_TRUE(FillTo(0.625f));
    PressSpace();
    Encounter().Skip();
    EXPECT_FALSE(events.IsRunning());
    EXPECT_FALSE(MenuOn());
    EXPECT_FALSE(Encounter().IsRunning());
    EXPECT_EQ(Branch(), "won") << "the bar was stopped inside its window before the skip";

    ClearTexts();
    Run();
    // One frame is half of the 0.25 s delay, so this skip comes before the bar is shown.
    rt.Step();
    Encounter().Skip();
    EXPECT_EQ(events.GetState(), QTEState::Lose);
    EXPECT_EQ(Branch(), "lost");
}

}  // namespace
}  // namespace mirewind
