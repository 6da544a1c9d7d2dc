/*
 * Checks that the on-screen circle of a timed key press shows the share of time left and empties
 * once the event is over. The test starts events on the QuickTimeEvents service, steps frames and
 * compares the Image fill with what the service reports, through one lost and one won event.
 */
#include "encounters/QuickTimeEventUI.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/ui/Image.h"
#include "platform/framework/QuickTimeEvents.h"

namespace mirewind {
namespace {

class QuickTimeEventUITest : public engine::test::EngineTest {
  protected:
    QuickTimeEventUITest() {
        // The image starts half full, so the 0 seen after the first frame must have been written
        // by the component.
        content.Scene("MainStage", R"({"objects": [
            {"name": "Timer", "components": [
                {"type": "Image", "fillAmount": 0.5},
                {"type": "QuickTimeEventUI", "circleValue": "Timer"}]},
            {"name": "Unset", "components": [{"type": "QuickTimeEventUI"}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
    }
    float Fill() { return world.Find("Timer")->GetComponent<engine::Image>()->FillAmount(); }
};

TEST_F(QuickTimeEventUITest, TheCircleShowsTheTimeLeftAndIsEmptyWhenNoEventRuns) {
    rt.Step();
    EXPECT_EQ(Fill(), 0.0f);
    framework::QuickTimeEvents& events = rt.Service<framework::QuickTimeEvents>();
    // Half a second is four frames of 0.125 s, so each frame takes a quarter off and the fourth
    // ends the event.
    events.StartSinglePress("space", 0.5f, nullptr, false);
    // Each frame shows the time left after that frame, the same value the event reports.
    for (float shown : {0.75f, 0.5f, 0.25f}) {
        rt.Step();
        EXPECT_FLOAT_EQ(Fill(), shown);
        EXPECT_FLOAT_EQ(Fill(), events.GetRemainingTimeFactor());
        EXPECT_EQ(events.GetState(), framework::QTEState::None);
    }
    rt.Step();
    EXPECT_EQ(events.GetState(), framework::QTEState::Lose);
    EXPECT_EQ(Fill(), 0.0f) << "the circle is empty on the frame the event ends";

    events.StartSinglePress("space", 0.5f, nullptr, false);
    rt.Step();
    EXPECT_FLOAT_EQ(Fill(), 0.75f);
    rt.Service<engine::Keyboard>().Press("space");
    // Without the press this frame would show 0.5.
    rt.Step();
    rt.Service<engine::Keyboard>().Release("space");
    EXPECT_EQ(events.GetState(), framework::QTEState::Win);
    EXPECT_EQ(Fill(), 0.0f) << "a won event empties the circle on the frame it is won";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "a circle left unset draws nothing";
}

}  // namespace
}  // namespace mirewind
