/*
 * Checks that a pause sets the time scale to 0 and that its end restores the earlier scale, then
 * shows what such a pause stops. A probe component counts frames, fixed steps, interface passes,
 * timed waits and a delayed call, and a cutscene waits beside it. Everything that follows game
 * time has to stand still, while frame hooks, interface passes and real time waits go on. One
 * frame is 0.125 s.
 */
#include "platform/framework/StateHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/actions/ActionPauseGame.h"
#include "platform/framework/actions/ActionWait.h"

namespace mirewind::framework {

// Counts the hooks and passes it gets, so that a test sees which of them a pause stops.
class PauseProbe : public engine::Component {
    MW_REFLECTED(PauseProbe, engine::Component)
  public:
    int frames = 0;
    int fixedSteps = 0;
    int interfacePasses = 0;
    int gameWaits = 0;
    int realWaits = 0;
    int delayedCalls = 0;

    void Delayed() { ++delayedCalls; }
    // Never ends by itself; at scale 1 it counts once every two frames, and at scale 0 its wait
    // makes no progress.
    engine::Routine GameSeconds() {
        while (true) {
            co_await engine::Wait::seconds(0.25f);
            ++gameWaits;
        }
    }
    engine::Routine RealSeconds() {
        while (true) {
            co_await engine::Wait::realtime(0.25f);
            ++realWaits;
        }
    }

  protected:
    void OnFrame() override { ++frames; }
    void OnFixedStep() override { ++fixedSteps; }
    void OnInterface() override { ++interfacePasses; }
};

// Invoke looks the method up by this text, so it has to match the name the test passes.
MW_REGISTER(PauseProbe) {
    type.Operation("Delayed", &PauseProbe::Delayed);
}

namespace {

class StateHandlerTest : public engine::test::EngineTest {
  protected:
    // These references are set after the base class is built, so the runtime they come from
    // already exists.
    StateHandler& state = rt.Service<StateHandler>();
    engine::Time& time = rt.GetTime();
};

TEST_F(StateHandlerTest, APauseStopsGameTimeAndItsEndGivesBackTheScaleFromBefore) {
    time.SetTimeScale(0.5f);
    state.SetPaused(true);
    EXPECT_EQ(time.TimeScale(), 0.0f);
    EXPECT_TRUE(time.IsFrozen());
    state.SetPaused(true);
    const double gameTime = time.GameTime();
    const double realTime = time.RealTimeSinceStart();
    rt.Run(4);
    EXPECT_EQ(time.GameTime(), gameTime);
    EXPECT_EQ(time.DeltaTime(), 0.0f);
    EXPECT_DOUBLE_EQ(time.RealTimeSinceStart(), realTime + 4 * engine::test::kFrame);

    state.SetPaused(false);
    EXPECT_EQ(time.TimeScale(), 0.5f) << "a second pause does not take 0 for the earlier scale";
    EXPECT_FALSE(time.IsFrozen());
    state.SetPaused(false);
    EXPECT_EQ(time.TimeScale(), 0.5f) << "ending no pause leaves the scale alone";
    rt.Step();
    // Game time runs at half speed again: 0.5 * 0.125 s = 0.0625 s for this frame.
    EXPECT_EQ(time.DeltaTime(), 0.5f * engine::test::kFrame);
}

TEST_F(StateHandlerTest, WhilePausedPlayStandsStillAndTheInterfaceAndRealTimeGoOn) {
    auto& probe = world.CreateObject("Probe").AddComponent<PauseProbe>();
    auto wait = std::make_shared<ActionWait>();
    wait->seconds = 0.5f;
    auto& cutscene = world.CreateObject("Scare").AddComponent<Cutscene>();
    cutscene.actions = {wait};
    rt.Step();
    probe.StartRoutine(probe.GameSeconds());
    probe.StartRoutine(probe.RealSeconds());
    probe.Invoke("Delayed", 0.25f);
    // The routines, the delayed call and the list all start before the pause, so the test covers
    // waits already under way.
    cutscene.Interact();

    // The pause step, as the pause menu's list runs it.
    ActionPauseGame pause;
    pause.paused = true;
    EXPECT_EQ(pause.Run(), 0.0f);
    // The probe has already counted before the pause, so the checks below compare against these
    // values and not against 0.
    const int frames = probe.frames;
    const int fixedSteps = probe.fixedSteps;
    const int interfacePasses = probe.interfacePasses;
    // Sixteen frames are 2 s of real time: eight waits of 0.25 s, and four times the wait in the
    // cutscene.
    rt.Run(16);
    EXPECT_EQ(probe.fixedSteps, fixedSteps) << "no fixed step, so no physics";
    EXPECT_EQ(probe.gameWaits, 0);
    EXPECT_EQ(probe.delayedCalls, 0);
    EXPECT_TRUE(cutscene.IsRunning()) << "the list's wait is game time";
    EXPECT_EQ(probe.realWaits, 8) << "real time goes on";
    EXPECT_EQ(probe.frames, frames + 16) << "components still hear the frame";
    EXPECT_EQ(probe.interfacePasses, interfacePasses + 16) << "the interface still draws";

    pause.paused = false;
    pause.Run();
    // Four frames give 0.5 s of game time: two waits of 0.25 s, the single delayed call, and the
    // whole wait of the list. Nothing was made up for the paused time.
    rt.Run(4);
    EXPECT_EQ(probe.fixedSteps, fixedSteps + 4);
    EXPECT_EQ(probe.gameWaits, 2);
    EXPECT_EQ(probe.delayedCalls, 1);
    EXPECT_FALSE(cutscene.IsRunning());
}

}  // namespace
}  // namespace mirewind::framework
