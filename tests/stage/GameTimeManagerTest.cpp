/*
 * Checks a countdown that loses frame time during free play and a fixed number of minutes per
 * penalty, and that shows what is left in a main bar and a slower trailing bar. The fixture steers
 * the engine's frame time, so a single step can take the timer to an exact number of seconds.
 * Tests usually go through CountDownTo, which restarts the timer by disabling and enabling it and
 * then spends the difference in one long frame. Because a redraw can count the time of the current
 * frame again, the tests choose with care which frame comes just before a penalty or a restart.
 */
#include "stage/GameTimeManager.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/StateHandler.h"

namespace mirewind {
namespace {

using engine::Color;
using engine::test::kFrame;

constexpr float kBudget = GameTimeManager::kBudgetSeconds;

// A stage display in small: the timer text, the energy text, the two bars (the main bar starts
// green, so a test can tell "not recoloured" from white) and a one-second scare cutscene.
constexpr const char* kHud = R"({"objects": [
    {"name": "TimeText", "components": [{"type": "Text", "color": "#ffffff"}]},
    {"name": "EnergyText", "components": [{"type": "Text"}]},
    {"name": "Bar", "components": [{"type": "Image", "color": "#00ff00"}]},
    {"name": "Trailing", "components": [{"type": "Image"}]},
    {"name": "Scare", "components": [{"type": "Cutscene", "actions": [
        {"type": "ActionWait", "seconds": 1.0}]}]},
    {"name": "Hud", "tag": "GameTimeCanvas", "components": [{"type": "GameTimeManager",
        "leftTimeText": "TimeText", "leftEnergyText": "EnergyText", "damageColor": "#ff8000",
        "leftTimeValue": "Bar", "leftTimeValueDamageProgress": "Trailing"}]}]})";

class GameTimeManagerTest : public engine::test::EngineTest {
  protected:
    GameTimeManagerTest() {
        content.Scene("MainStage", kHud);
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"));
        timer = world.Find("Hud")->GetComponent<GameTimeManager>();
        bar = world.Find("Bar")->GetComponent<engine::Image>();
        trailing = world.Find("Trailing")->GetComponent<engine::Image>();
    }

    // One frame of exactly `seconds` of game time; 0 is a frame in which no game time passes.
    void Frame(float seconds) {
        // The step runs under the changed clock settings and both are put back afterwards, so a
        // later plain Step lasts kFrame again.
        auto& time = rt.GetTime();
        if (seconds == 0.0f)
            time.SetTimeScale(0.0f);
        else
            time.SetFrameTime(seconds);
        rt.Step();
        time.SetTimeScale(1.0f);
        time.SetFrameTime(kFrame);
    }
    // A fresh budget with no frame time counted off by the reset itself.
    void Restart() {
        // Enabling sets the budget anew and also counts the current frame's time, so a frame
        // without game time has to come first. The timer then stands at exactly kBudget.
        Frame(0.0f);
        timer->SetEnabled(false);
        timer->SetEnabled(true);
    }
    // Restarted, then counted down by the frame to exactly `left` seconds.
    void CountDownTo(float left) {
        // A negative value works too: the frame is then longer than the whole budget, and the
        // timer runs on below zero. The assertion is exact, and a failure leaves this helper but
        // not the test that called it.
        Restart();
        Frame(kBudget - left);
        ASSERT_EQ(timer->LeftTotalGameTimeSec(), left);
    }

    // These point into the MainStage loaded by the constructor. A test that loads another scene
    // has to look up its own timer.
    GameTimeManager* timer = nullptr;
    engine::Image* bar = nullptr;
    engine::Image* trailing = nullptr;
};

TEST_F(GameTimeManagerTest, BothBarsStartFullAndTheFirstFrameCountsDown) {
    EXPECT_EQ(timer->LeftTotalGameTimeSec(), kBudget) << "loaded before any frame time passed";
    rt.Step();
    EXPECT_EQ(timer->LeftTotalGameTimeSec(), kBudget - kFrame);
    // One frame takes so little from the budget that the bar is less than full by under a
    // thousandth.
    EXPECT_LT(bar->FillAmount(), 1.0f);
    EXPECT_NEAR(bar->FillAmount(), 1.0f, 0.001f);
    EXPECT_NEAR(trailing->FillAmount(), 1.0f, 0.001f);
    EXPECT_EQ(bar->GetColor(), Color::Green()) << "more than a minute left: not recoloured";

    // Enabling again counts the frame time of that moment too.
    rt.Step();
    timer->SetEnabled(false);
    timer->SetEnabled(true);
    EXPECT_EQ(timer->LeftTotalGameTimeSec(), kBudget - kFrame);
}

TEST_F(GameTimeManagerTest, TheLastMinuteBlinksRedOnOddWholeSecondsTruncatedTowardZero) {
    const struct {
        float left;
        Color color;
    } table[] = {
        {61.0f, Color::Green()}, {60.5f, Color::Green()}, {60.0f, Color::White()},
        {59.5f, Color::Red()},   {1.0f, Color::Red()},    {0.5f, Color::White()},
        {0.0f, Color::White()},  {-0.5f, Color::White()}, {-1.5f, Color::Red()},
        {-2.0f, Color::White()},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.left);
        CountDownTo(row.left);
        EXPECT_EQ(bar->GetColor(), row.color);
        // Below zero the bar stays empty, although the time itself goes on falling.
        EXPECT_FLOAT_EQ(bar->FillAmount(), row.left > 0 ? row.left / kBudget : 0.0f);
    }
}

TEST_F(GameTimeManagerTest, APenaltyDropsTheMainBarAndTheTrailingBarSlidesAfterIt) {
    CountDownTo(400.0f);
    // With no game time in this frame, the penalty of five minutes is the whole change: 400 - 300
    // = 100 seconds.
    Frame(0.0f);
    timer->DecreaseTimer();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "pena:5"));
    EXPECT_EQ(timer->LeftTotalGameTimeSec(), 100.0f);
    EXPECT_FALSE(timer->IsDead());
    EXPECT_EQ(world.Find("TimeText")->GetComponent<engine::Text>()->GetColor(), timer->damageColor);

    // Each redraw closes 5 % of the gap, once per frame.
    float expected = 400.0f;
    // The trailing value starts from the 400 seconds held before the penalty and nears 100 by a
    // twentieth of the remaining gap: 385, then 370.75, then about 357.21. The main bar is already
    // at 100 throughout.
    for (int frame = 0; frame < 3; ++frame) {
        Frame(0.0f);
        expected += (100.0f - expected) * 0.05f;
        EXPECT_FLOAT_EQ(bar->FillAmount(), 100.0f / kBudget);
        EXPECT_FLOAT_EQ(trailing->FillAmount(), expected / kBudget);
    }
    EXPECT_FLOAT_EQ(timer->PrevLeftTimeSec(), expected);
}

TEST_F(GameTimeManagerTest, APenaltyThatLeavesNoTimeEmptiesBothBarsAtOnce) {
    // The extra kFrame is used up by the next step, so the penalty meets 200 seconds and takes the
    // timer to -100.
    CountDownTo(200.0f + kFrame);
    rt.Step();
    timer->DecreaseTimer();
    EXPECT_TRUE(timer->IsDead());
    EXPECT_FLOAT_EQ(timer->LeftTotalGameTimeSec(), -100.0f - kFrame)
        << "the redraw counts the current frame's time once more";
    EXPECT_EQ(bar->FillAmount(), 0.0f);
    EXPECT_EQ(trailing->FillAmount(), 0.0f);

    timer->ResetDeadFlag();
    EXPECT_FALSE(timer->IsDead());
}

TEST_F(GameTimeManagerTest, OnlyAPenaltySetsDeadAndEnablingAgainStartsOver) {
    // Ten seconds below zero are reached by frame time alone, and the flag stays clear.
    CountDownTo(-10.0f);
    EXPECT_FALSE(timer->IsDead()) << "running out by the clock is not a penalty";

    // The penalty is 300 seconds as well, which brings the remainder to zero and not below it.
    CountDownTo(300.0f);
    timer->DecreaseTimer();
    EXPECT_TRUE(timer->IsDead()) << "exactly no time left counts";
    Restart();
    EXPECT_FALSE(timer->IsDead());
    EXPECT_EQ(timer->LeftTotalGameTimeSec(), kBudget);
    EXPECT_EQ(bar->GetColor(), Color::Green()) << "the colour the bar was created with";
    EXPECT_EQ(world.Find("TimeText")->GetComponent<engine::Text>()->GetColor(), timer->damageColor)
        << "the text keeps the penalty colour";
}

TEST_F(GameTimeManagerTest, NoTimeIsLostOutsideFreePlayButAPenaltyStillApplies) {
    auto& state = rt.Service<framework::StateHandler>();
    // The lambdas capture nothing, so they convert to the plain function pointers in the table.
    const struct {
        const char* name;
        void (*enter)(framework::StateHandler&);
        void (*leave)(framework::StateHandler&);
    } table[] = {
        {"paused", [](auto& s) { s.SetPaused(true); }, [](auto& s) { s.SetPaused(false); }},
        {"dialogue choice", [](auto& s) { s.SetDialogueChoice(true); },
         [](auto& s) { s.SetDialogueChoice(false); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        CountDownTo(500.0f);
        const float shown = bar->FillAmount();
        row.enter(state);
        rt.Run(8);
        EXPECT_EQ(timer->LeftTotalGameTimeSec(), 500.0f);
        EXPECT_EQ(bar->FillAmount(), shown);
        // The penalty takes exactly 300 seconds here, with no frame time on top, because time
        // stands still in these states. The first step after leaving the state counts one frame
        // again.
        timer->DecreaseTimer();
        EXPECT_EQ(timer->LeftTotalGameTimeSec(), 200.0f);
        row.leave(state);
        rt.Step();
        EXPECT_EQ(timer->LeftTotalGameTimeSec(), 200.0f - kFrame);
    }

    CountDownTo(500.0f);
    // The scare waits for one second, so the four frames below fall inside it, while the two
    // seconds run later outlast it and leave some free play.
    world.Find("Scare")->GetComponent<framework::Cutscene>()->Interact();
    rt.Run(4);
    EXPECT_EQ(timer->LeftTotalGameTimeSec(), 500.0f) << "during the cutscene";
    timer->DecreaseTimer();
    EXPECT_EQ(timer->LeftTotalGameTimeSec(), 200.0f);
    rt.RunSeconds(2.0f);
    EXPECT_LT(timer->LeftTotalGameTimeSec(), 200.0f) << "free play again once it ends";
}

// Number formatting by culture would group 1234 as 1,234 in en-US and as 1.234 in de-DE, so this
// value shows that no separator gets in.
TEST_F(GameTimeManagerTest, EnergyIsPlainDecimalInEveryCulture) {
    auto* energy = world.Find("EnergyText")->GetComponent<engine::Text>();
    for (const char* culture : {"en-US", "de-DE"}) {
        rt.GetDevice().SetCulture(culture);
        timer->DrawEnergy(7);
        EXPECT_EQ(energy->GetText(), "7");
        timer->DrawEnergy(1234);
        EXPECT_EQ(energy->GetText(), "1234");
    }
}

// No display object is named in this scene, so drawing has nothing to write to. PENALTY_MINUTE
// replaces the five minutes seen in the other tests: two minutes are 120 seconds, and the log line
// carries the same number.
TEST_F(GameTimeManagerTest, ATimerWithoutBarsOrTextsStillCounts) {
    content.Scene("Bare", R"({"objects": [{"name": "Hud", "components": [
        {"type": "GameTimeManager", "PENALTY_MINUTE": 2}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Bare"));
    auto* bare = world.Find("Hud")->GetComponent<GameTimeManager>();
    rt.Step();
    bare->DecreaseTimer();
    bare->DrawEnergy(3);
    EXPECT_EQ(bare->LeftTotalGameTimeSec(), kBudget - kFrame - 120.0f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "pena:2"));
}

}  // namespace
}  // namespace mirewind
