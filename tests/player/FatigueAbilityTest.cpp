/*
 * Tests the ability that holds a character still once its stamina is used up, until it has
 * recovered to 30. The scene has a Hero with a RunAbility, whose stamina the FatigueAbility
 * watches, and a Loner without one. Tests either set the stamina and ask the start and stop
 * conditions directly, or hold the run key and step frames so that running, tiring and resting
 * follow from each other.
 */
#include "player/FatigueAbility.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/controller/CharacterLocomotion.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"
#include "platform/framework/InputFunctions.h"

namespace mirewind {
namespace {

using engine::LogLevel;

class FatigueAbilityTest : public engine::test::EngineTest {
  protected:
    FatigueAbilityTest() {
        content.Scene("Yard", R"({"objects": [
            {"name": "Hero", "components": [
                {"type": "CharacterLocomotion", "motorAcceleration": [0, 0, 1]},
                {"type": "RunAbility", "maxStamina": 100, "stamina": 100,
                 "staminaIncreaseRate": 2.5, "staminaDecreaseRate": 50},
                {"type": "FatigueAbility"}]},
            {"name": "Loner", "components": [
                {"type": "CharacterLocomotion"}, {"type": "FatigueAbility"}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Yard"));
        hero = world.Find("Hero");
        locomotion = hero->GetComponent<controller::CharacterLocomotion>();
        run = hero->GetComponent<controller::RunAbility>();
        fatigue = hero->GetComponent<FatigueAbility>();
        rt.Service<framework::InputFunctions>().getAxis = [this](std::string_view name) {
            return name == "Vertical" ? vertical : 0.0f;
        };
    }
    float Z() const { return hero->transform().Position().z; }

    float vertical = 0.0f;
    engine::GameObject* hero = nullptr;
    controller::CharacterLocomotion* locomotion = nullptr;
    controller::RunAbility* run = nullptr;
    FatigueAbility* fatigue = nullptr;
};

TEST_F(FatigueAbilityTest, FindsTheRunAbilityOfItsObjectWhenFirstEnabled) {
    // The scene leaves speedChange unset; the first step is what makes the ability look for the
    // RunAbility beside it.
    rt.Step();
    EXPECT_EQ(fatigue->speedChange.Get(), run);
}

TEST_F(FatigueAbilityTest, StartsWithNoStaminaLeftAndStopsOnlyFromThirtyOn) {
    rt.Step();
    struct Case {
        float stamina;
        bool canStart, canStop;
    };
    // Between 0 and 30 the ability can neither start nor stop. This gap keeps it from flickering:
    // a tired character stays tired at 29.9, and a rested one does not tire again at 0.01.
    const Case cases[] = {
        {0.0f, true, false},  {0.01f, false, false}, {29.9f, false, false},
        {30.0f, false, true}, {100.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamina);
        run->stamina = c.stamina;
        EXPECT_EQ(fatigue->CanStartAbility(), c.canStart);
        EXPECT_EQ(fatigue->CanStopAbility(), c.canStop);
    }
}

TEST_F(FatigueAbilityTest, RunningOutOfStaminaStopsTheCharacterUntilItHasRestedToThirty) {
    vertical = 1.0f;
    rt.Service<engine::Keyboard>().Press("Run");
    // The rates count per frame: 100 less 50 twice is exactly 0 after two frames, which also ends
    // the run.
    rt.Run(2);
    ASSERT_EQ(run->stamina, 0.0f);
    ASSERT_FALSE(run->IsActive());

    // Fatigue starts one update after the stamina reached 0, and this frame already counts as the
    // first of rest.
    rt.Step();
    ASSERT_TRUE(fatigue->IsActive());
    EXPECT_EQ(locomotion->DestinationState(controller::CharacterAbility::kBaseLayer),
              "Fatigue.Idle");
    const float stopped = Z();
    // 2.5 a frame: 27.5 after eleven frames of rest, 30 after twelve.
    rt.Run(10);
    EXPECT_FLOAT_EQ(run->stamina, 27.5f);
    EXPECT_EQ(Z(), stopped) << "tired, the character does not move";
    EXPECT_FALSE(locomotion->IsMoving());

    // The twelfth frame of rest reaches 30, but only after the ability was asked whether it can
    // stop, so it ends one update later. The forward axis is still held, which is why the
    // character walks on at once.
    rt.Step();
    EXPECT_FLOAT_EQ(run->stamina, 30.0f);
    EXPECT_TRUE(fatigue->IsActive()) << "asked again in the next update";
    rt.Step();
    EXPECT_FALSE(fatigue->IsActive());
    EXPECT_GT(Z(), stopped) << "rested, it walks on in the same update";
    EXPECT_EQ(locomotion->DestinationState(controller::CharacterAbility::kBaseLayer), "");
}

TEST_F(FatigueAbilityTest, JustBelowThirtyIsStillTooTired) {
    // Without recovery the stamina stays at what the test writes, so three frames at 29.9 cannot
    // creep over the limit.
    run->staminaIncreaseRate = 0.0f;
    run->stamina = 0.0f;
    rt.Step();
    ASSERT_TRUE(fatigue->IsActive());
    run->stamina = 29.9f;
    rt.Run(3);
    EXPECT_TRUE(fatigue->IsActive());
    run->stamina = 30.0f;
    rt.Step();
    EXPECT_FALSE(fatigue->IsActive());
}

TEST_F(FatigueAbilityTest, TheTiredIdleIsForTheBaseUpperBodyAndItemLayersOnly) {
    // Bit 4 marks layer 4 as an item layer. Layers 2, 3 and 5 have no bit set and get no state,
    // and -1 must give an empty answer too, because shifting by a negative count is undefined.
    locomotion->itemAbilityLayers = 1 << 4;
    struct Case {
        int layer;
        const char* state;
    };
    const Case cases[] = {
        {controller::CharacterAbility::kBaseLayer, "Fatigue.Idle"},
        {controller::CharacterAbility::kUpperBodyLayer, "Fatigue.Idle"},
        {2, ""},
        {3, ""},
        {4, "Fatigue.Idle"},
        {5, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(fatigue->GetDestinationState(c.layer), c.state);
    }
}

TEST_F(FatigueAbilityTest, WithoutARunAbilityItNeverStartsAndWarnsOnce) {
    // The Loner has no RunAbility to find. Five frames and one direct question must still add up
    // to a single warning, not one for each update.
    auto* loner = world.Find("Loner")->GetComponent<FatigueAbility>();
    rt.Run(5);
    EXPECT_FALSE(loner->IsActive());
    EXPECT_FALSE(loner->CanStartAbility());
    size_t warnings = 0;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Warning && line.text.find("never tires") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1u);
}

}  // namespace
}  // namespace mirewind
