/*
 * Starts quick time events of each kind (single press, hold, mash, axis), feeds them keys or axis
 * values frame by frame, and checks the outcome. The service is asked about one event at a time: a
 * start call clears the last outcome, the frames count the time down and look at the input, and
 * the result then stays readable until the next start. Keys come from the engine's keyboard, the
 * axis from a replaced input function. An animator given at the start is told about presses, holds
 * and the outcome.
 */
#include "platform/framework/QuickTimeEvents.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/animation/Animator.h"
#include "platform/framework/InputFunctions.h"
#include "platform/framework/PlayerSlot.h"

namespace mirewind::framework {
namespace {

// Frames of 1/8 s: an event of half a second has four frames, and its time left falls by a
// quarter in each.
class QuickTimeEventTest : public engine::test::EngineTest {
  protected:
    // Presses `key` so that it goes down in the next frame, and lets go after it.
    void Tap(const char* key) {
        keys.Press(key);
        rt.Step();
        // The release is noticed in the next frame, so two taps of one key need a step between
        // them to count as two presses.
        keys.Release(key);
    }

    QuickTimeEvents& events = rt.Service<QuickTimeEvents>();
    engine::Keyboard& keys = rt.Service<engine::Keyboard>();
};

TEST_F(QuickTimeEventTest, ASinglePressIsWonByItsKeyAndLostWhenTheTimeRunsOut) {
    // The arguments are the key, the time in seconds, the animator to tell and whether a wrong key
    // loses.
    events.StartSinglePress("space", 0.5f, nullptr, false);
    EXPECT_TRUE(events.IsRunning());
    EXPECT_EQ(events.GetState(), QTEState::None);
    EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), 1.0f);
    rt.Step();
    EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), 0.75f);
    Tap("space");
    EXPECT_EQ(events.GetState(), QTEState::Win);
    EXPECT_FALSE(events.IsRunning());
    EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), 0.0f) << "no event runs";

    events.StartSinglePress("space", 0.5f, nullptr, false);
    EXPECT_EQ(events.GetState(), QTEState::None) << "a new event starts without an outcome";
    // Three frames use up 0.375 s of the 0.5 s and leave the event open; the fourth brings the
    // time to zero, and that frame already loses it.
    for (float left : {0.75f, 0.5f, 0.25f}) {
        rt.Step();
        EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), left);
        EXPECT_EQ(events.GetState(), QTEState::None);
    }
    rt.Step();
    EXPECT_EQ(events.GetState(), QTEState::Lose);
    rt.Step();
    EXPECT_EQ(events.GetState(), QTEState::Lose) << "the outcome stays until the next event";
}

TEST_F(QuickTimeEventTest, WhilePlayIsFrozenTheEventNeitherCountsItsTimeNorTakesInput) {
    events.StartSinglePress("space", 0.5f, nullptr, false);
    rt.Step();
    rt.GetTime().SetTimeScale(0.0f);
    // Eight frames would be twice the event's length if they counted. The tap that follows goes
    // down in a frozen frame and is dropped, not kept for later, so winning takes a fresh press
    // once time runs again.
    rt.Run(8);
    Tap("space");
    EXPECT_EQ(events.GetState(), QTEState::None);
    EXPECT_TRUE(events.IsRunning());
    EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), 0.75f);
    rt.GetTime().SetTimeScale(1.0f);
    Tap("space");
    EXPECT_EQ(events.GetState(), QTEState::Win);
}

TEST_F(QuickTimeEventTest, AWrongKeyLosesOnlyWhenTheEventSaysSo) {
    const struct {
        bool wrongKeyFails;
        const char* input;
        const char* pressed;
        QTEState after;
    } table[] = {
        {false, "space", "a", QTEState::None},   {true, "space", "a", QTEState::Lose},
        {true, "space", "space", QTEState::Win}, {true, "", "a", QTEState::Win},
        {false, "", "return", QTEState::Win},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.input) + " / " + row.pressed);
        events.StartSinglePress(row.input, 1.0f, nullptr, row.wrongKeyFails);
        Tap(row.pressed);
        EXPECT_EQ(events.GetState(), row.after);
        // A row that ends in None leaves its event running, and this ends it before the next row
        // starts its own.
        events.Skip();
    }
}

TEST_F(QuickTimeEventTest, InputOfTheFrameAnEventStartsInDoesNotCount) {
    // The key is pressed before the frame, and the system below starts the event inside that same
    // frame, ahead of its input and time updates.
    keys.Press("space");
    int system = rt.AddSystem(engine::Runtime::Phase::BeforeFrame, [&] {
        // This holds only before the first event: from then on either the event runs or its
        // outcome stays set, so no second one is started.
        if (!events.IsRunning() && events.GetState() == QTEState::None)
            events.StartSinglePress("space", 1.0f, nullptr, false);
    });
    rt.Step();
    rt.RemoveSystem(system);
    EXPECT_TRUE(events.IsRunning()) << "the press that went down as it started is not its input";
    EXPECT_FLOAT_EQ(events.GetRemainingTimeFactor(), 1.0f) << "its time starts next frame";
    // The key has to go up before it can go down again; holding it on would give the event no new
    // press.
    keys.Release("space");
    Tap("space");
    EXPECT_EQ(events.GetState(), QTEState::Win);
}

TEST_F(QuickTimeEventTest, AHoldIsWonByHoldingAtAStretchAndLettingGoStartsItAgain) {
    // Here 2 s is the time allowed and 0.375 s, three frames, the hold needed. Two frames held
    // make 0.25 s and fall short. If the release did not clear the count, the next two frames
    // would bring it to 0.5 s and win too early. The test takes 6 of the 16 frames allowed, so the
    // time limit plays no part.
    events.StartHoldKey("space", 2.0f, 0.375f, nullptr, false);
    keys.Press("space");
    rt.Run(2);
    keys.Release("space");
    rt.Step();
    EXPECT_EQ(events.GetState(), QTEState::None) << "a quarter second held, then let go";
    keys.Press("space");
    rt.Run(2);
    EXPECT_EQ(events.GetState(), QTEState::None) << "the hold started again";
    rt.Step();
    EXPECT_EQ(events.GetState(), QTEState::Win);
}

TEST_F(QuickTimeEventTest, AMashCountsPressesAndSkipsThoseInsideTheCooldown) {
    const struct {
        // The first row gives a cooldownTime but leaves doCooldown off, so the time must have no
        // effect.
        bool doCooldown;
        float cooldownTime;
        // Three presses are needed and a tap starts every 0.25 s. With a cooldown of 0.375 s the
        // taps at 0, 0.5 and 1.0 s count and those at 0.25 and 0.75 s are skipped, so the fifth
        // tap wins, after 5 * 2 = 10 frames.
        int framesToWin;
    } table[] = {
        {false, 0.25f, 6},   // every tap counts (a tap and its release take two frames)
        {true, 0.125f, 6},   // one press per tap is at least a frame after the last
        {true, 0.375f, 10},  // a tap every quarter second: every other one counts
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.cooldownTime);
        events.StartButtonMash("space", 10.0f, 3, row.doCooldown, row.cooldownTime, nullptr, false);
        int frames = 0;
        // The limit keeps an event that is never won from looping on. It is 40 frames or 5 s,
        // short of the 10 s allowed, so running out of time cannot end the loop.
        while (events.IsRunning() && frames < 40) {
            Tap("space");
            rt.Step();
            frames += 2;
        }
        EXPECT_EQ(events.GetState(), QTEState::Win);
        EXPECT_EQ(frames, row.framesToWin);
    }
}

TEST_F(QuickTimeEventTest, AnAxisIsWonAtItsThresholdAndTheOtherWayLosesWhenAsked) {
    float axis = 0.0f;
    std::string asked;
    rt.Service<InputFunctions>().getAxis = [&](std::string_view name) {
        // The name is copied into a string, since the view need not stay valid after the call.
        asked = name;
        return axis;
    };
    const struct {
        // The sign of the threshold gives the direction, and the threshold itself counts: 0.2 wins
        // from 0.2 upwards, -0.5 from -0.5 downwards. The other way loses only if asked to and
        // only from the same distance, so -0.2 loses against 0.2 while 0.4 does nothing against
        // -0.5.
        float threshold;
        bool wrongKeyFails;
        float pushed;
        QTEState after;
    } table[] = {
        {0.2f, false, 0.19f, QTEState::None}, {0.2f, false, 0.2f, QTEState::Win},
        {0.2f, false, -1.0f, QTEState::None}, {0.2f, true, -0.2f, QTEState::Lose},
        {-0.5f, false, -0.6f, QTEState::Win}, {-0.5f, true, 0.5f, QTEState::Lose},
        {-0.5f, true, 0.4f, QTEState::None},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.threshold) + " pushed " + std::to_string(row.pushed));
        events.StartSingleAxis("Horizontal", 1.0f, row.threshold, nullptr, row.wrongKeyFails);
        axis = row.pushed;
        rt.Step();
        EXPECT_EQ(events.GetState(), row.after);
        EXPECT_EQ(asked, "Horizontal");
        events.Skip();
        axis = 0.0f;
    }
}

TEST_F(QuickTimeEventTest, AnAnimatorHearsTheOutcomePressesAndHolds) {
    // The event reports through these parameter names: Hit for a press that counts, Held while the
    // key is down, Win or Lose at the end.
    content.Assets("controllers", R"([{"type": "AnimatorController", "name": "Prompt",
        "parameters": [{"name": "Win", "type": "Trigger"}, {"name": "Lose", "type": "Trigger"},
                       {"name": "Hit", "type": "Trigger"}, {"name": "Held", "type": "Bool"}],
        "layers": [{"name": "Base Layer"}]}])");
    content.Scene("Hall", R"({"objects": [{"name": "Prompt", "components": [
        {"type": "Animator", "runtimeAnimatorController": "Prompt"}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Hall")) << ::testing::PrintToString(rt.Loader().LastErrors());
    rt.Step();
    auto& animator = *world.Find("Prompt")->GetComponent<engine::Animator>();

    events.StartButtonMash("space", 1.0f, 2, false, 0.0f, &animator, false);
    Tap("space");
    rt.Step();
    EXPECT_EQ(animator.TriggerCount("Hit"), 1);
    // The second press completes the mash, so Hit and Win are both set, during the frame, and the
    // animation pass of that same frame uses them up.
    Tap("space");
    EXPECT_EQ(animator.TriggerCount("Hit"), 2);
    EXPECT_EQ(animator.TriggerCount("Win"), 1);

    events.StartHoldKey("space", 1.0f, 0.5f, &animator, false);
    keys.Press("space");
    rt.Step();
    EXPECT_TRUE(animator.GetBool("Held"));
    keys.Release("space");
    rt.Step();
    EXPECT_FALSE(animator.GetBool("Held"));
    // Skip is called between frames, so its trigger waits for the next pass, unlike those set by a
    // press within a frame.
    events.Skip();
    EXPECT_EQ(animator.TriggerCount("Lose"), 0) << "used up in the next animation pass";
    rt.Step();
    EXPECT_EQ(animator.TriggerCount("Lose"), 1);
    // The counts run on across events. Win is still the one from the mash, because the hold was
    // let go after one of its four frames.
    EXPECT_EQ(animator.TriggerCount("Win"), 1);

    // The event takes the animator while it is alive. Destroying it midway must stop neither the
    // event nor its input.
    events.StartSinglePress("space", 1.0f, &animator, false);
    world.Destroy(*world.Find("Prompt"));
    rt.Step();
    Tap("space");
    EXPECT_EQ(events.GetState(), QTEState::Win) << "an animator that is gone is left out";
}

TEST_F(QuickTimeEventTest, SkippingLosesAndAnEventWithoutTimeIsLostAtOnce) {
    events.StartSinglePress("space", 1.0f, nullptr, false);
    // The loss is there as soon as the call returns; no frame is needed.
    events.Skip();
    EXPECT_FALSE(events.IsRunning());
    EXPECT_EQ(events.GetState(), QTEState::Lose);
    Tap("space");
    EXPECT_EQ(events.GetState(), QTEState::Lose) << "a skipped event takes no more input";

    // With no time to run, the event is lost inside the start call and is never seen running.
    events.StartSinglePress("space", 0.0f, nullptr, false);
    EXPECT_FALSE(events.IsRunning());
    EXPECT_EQ(events.GetState(), QTEState::Lose);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "leaves no time"));
}

}  // namespace
}  // namespace mirewind::framework
