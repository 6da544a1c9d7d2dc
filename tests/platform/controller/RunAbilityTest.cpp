/*
 * Checks how a run ability spends and regains stamina over whole frames. The fixture loads a scene
 * whose player starts at 10 of 10, then attaches a listener that records each reported fraction in
 * `heard`. Tests set the running and moving state, step the runtime and compare those fractions
 * with the ability's own values.
 */
#include "platform/controller/RunAbility.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/engine/EngineFixture.h"

namespace mirewind::controller {
namespace {

class RunAbilityTest : public engine::test::EngineTest {
  protected:
    RunAbilityTest() {
        content.Scene("Yard", R"({"objects": [{"name": "Player", "components": [
            {"type": "RunAbility", "maxStamina": 10, "stamina": 10,
             "staminaIncreaseRate": 1, "staminaDecreaseRate": 4}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Yard"));
        run = world.Find("Player")->GetComponent<RunAbility>();
        run->SetStaminaListener([this](float n) { heard.push_back(n); });
    }
    RunAbility* run = nullptr;
    std::vector<float> heard;
};

TEST_F(RunAbilityTest, RunningWhileMovingDrainsStaminaUntilTheRunStopsItself) {
    ASSERT_TRUE(run->StartRun());
    run->SetMoving(true);
    rt.Run(3);
    // Each frame takes 4: 10 falls to 6, then 2, and the third frame stops at 0, not -2.
    EXPECT_EQ(heard, (std::vector<float>{0.6f, 0.2f, 0.0f}));
    EXPECT_FALSE(run->IsActive());
    EXPECT_FALSE(run->StartRun()) << "no stamina, no run";

    rt.Run(2);
    EXPECT_FLOAT_EQ(run->stamina, 2.0f) << "stopped, it comes back";
}

TEST_F(RunAbilityTest, StandingStillOrWalkingRecoversUpToTheMaximumOnly) {
    run->SetStamina(8.5f);
    // SetStamina reports to the listener as well, so that entry is dropped here.
    heard.clear();
    run->StartRun();
    rt.Run(4);
    // 8.5 rises by 1 to 9.5, then is capped at 10; the last two frames change nothing and report
    // nothing.
    EXPECT_EQ(heard, (std::vector<float>{0.95f, 1.0f})) << "running in place costs nothing";
}

TEST_F(RunAbilityTest, OutOfRangeValuesAreClampedAndAZeroMaximumReadsEmpty) {
    for (float v : {-5.0f, 50.0f, std::numeric_limits<float>::quiet_NaN()}) {
        run->SetStamina(v);
        // A NaN fails both comparisons, so it cannot slip through.
        EXPECT_GE(run->NormalizedStamina(), 0.0f);
        EXPECT_LE(run->NormalizedStamina(), 1.0f);
    }
    run->maxStamina = 0.0f;
    EXPECT_EQ(run->NormalizedStamina(), 0.0f);
}

TEST_F(RunAbilityTest, ASecondListenerReplacesTheFirst) {
    int second = 0;
    run->SetStaminaListener([&](float) { ++second; });
    run->SetStamina(5.0f);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(second, 1);
    run->SetStaminaListener({});
    EXPECT_FALSE(run->HasStaminaListener());
    run->SetStamina(4.0f);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace mirewind::controller
