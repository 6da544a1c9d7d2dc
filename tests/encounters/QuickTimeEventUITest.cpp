/*
 * Checks that a QuickTimeEventUI writes the running event's remaining share of time into its
 * Image's fill, and zero while no event runs, by stepping frames over a small scene and reading
 * the fill back.
 */
#include "encounters/QuickTimeEventUI.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/ui/Image.h"
#include "platform/framework/QuickTimeEvents.h"

namespace mirewind {
namespace {

class QuickTimeEventUITest : public engine::test::EngineTest {
  protected:
    QuickTimeEventUITest() {
        // The fill starts at 0.5, so the zero seen after the first frame must have been written by
        // the component.
        content.Scene("MainStage", R"({"objects": [
            {"name": "Timer", "components": [
                {"type": "Image", "fillAmount": 0.5},
                {"type": "QuickTimeEventUI", "circleValue": "Timer"}]},
            {"name": "Unset", "components": [{"type": "QuickTimeEventUI"}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
    }
    float Fill() { return world.Find("Timer")->GetComponent<engine::Image>()->fillAmount; }
};

TEST_F(QuickTimeEventUITest, TheCircleShowsTheTimeLeftAndIsEmptyWhenNoEventRuns) {
    rt.Step();
    EXPECT_EQ(Fill(), 0.0f);
    // Half a second at 1/8 s a frame loses 0.125 / 0.5 = 0.25 of the circle per frame.
    framework::QuickTimeEvents::Get().StartSinglePress("space", 0.5f, nullptr, false);
    // The circle is drawn in the frame hooks, before the event counts that frame's time.
    for (float shown : {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}) {
        rt.Step();
        EXPECT_FLOAT_EQ(Fill(), shown);
    }
    EXPECT_EQ(framework::QuickTimeEvents::Get().GetState(), framework::QTEState::Lose);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "a circle left unset draws nothing";
}

}  // namespace
}  // namespace mirewind
