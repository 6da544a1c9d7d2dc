/*
 * Checks how the speed and stamina levels, kept in two integer globals, turn into movement values
 * when the player switches view. Each test opens a scene, sets levels if it needs them, then calls
 * a switch: the third-person one writes the locomotion and the run ability, the first-person one
 * the player's walk scale. The levels are read at the switch, so they have to be set before it.
 * The progress record is static and would outlive a test, so the fixture drops it before and
 * after.
 */
#include "player/PerkManager.h"

#include <gtest/gtest.h>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/controller/CharacterLocomotion.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/EngineFixture.h"
#include "platform/framework/Player.h"
#include "stage/StageFixture.h"

namespace mirewind {
namespace {

using engine::LogLevel;

class PerkManagerTest : public engine::test::EngineTest {
  protected:
    PerkManagerTest() {
        PlayerData::Forget();
        content.Assets("GlobalVariables",
                       test::IntegerGlobals({ACUtil::GVAR_LV_SPEED, ACUtil::GVAR_LV_STAMINA}));
        // The starting numbers differ from what a switch should write, so a switch that did
        // nothing would show. A staminaIncreaseRate of 0 keeps stamina at 42 through the frame
        // that Open runs.
        content.Scene("Yard", R"({"objects": [{"name": "Hero", "tag": "Player", "components": [
            {"type": "Player", "walkSpeedScale": 1},
            {"type": "CharacterLocomotion", "motorAcceleration": [1, 1, 1]},
            {"type": "RunAbility", "maxStamina": 50, "stamina": 42, "staminaIncreaseRate": 0},
            {"type": "PerkManager"}]}]})");
        content.Scene("Bare", R"({"objects": [{"name": "Stub", "components": [
            {"type": "PerkManager"}]}]})");
    }
    ~PerkManagerTest() override { PlayerData::Forget(); }

    void Open(const char* scene) {
        ASSERT_TRUE(rt.Scenes().LoadNow(scene));
        rt.Step();
        engine::GameObject* hero = world.Find("Hero");
        // Bare has no Hero, so the lookup falls back to Stub; there only perks may be used, as
        // Stub has none of the other three components.
        if (!hero)
            hero = world.Find("Stub");
        perks = hero->GetComponent<PerkManager>();
        locomotion = hero->GetComponent<controller::CharacterLocomotion>();
        run = hero->GetComponent<controller::RunAbility>();
        player = hero->GetComponent<framework::Player>();
    }
    void SetLevels(int speed, int stamina) {
        ACUtil::SetGlobalInt(ACUtil::GVAR_LV_SPEED, speed);
        ACUtil::SetGlobalInt(ACUtil::GVAR_LV_STAMINA, stamina);
    }

    PerkManager* perks = nullptr;
    controller::CharacterLocomotion* locomotion = nullptr;
    controller::RunAbility* run = nullptr;
    framework::Player* player = nullptr;
};

TEST_F(PerkManagerTest, EachLevelSetsItsSpeedAndStaminaValues) {
    Open("Yard");
    struct Case {
        int speedLevel, staminaLevel;
        float groundSpeed, walkScale, maxStamina, increaseRate;
    };
    // Ground speed is 0.3 + 0.02 per level, walk scale 3 + 0.3, maximum stamina 100 + 10 and its
    // increase rate 0.1 + 0.02. Speed level 5 thus gives 0.4 and 4.5, and stamina level 3 gives
    // 130 and 0.16.
    const Case cases[] = {
        {0, 0, 0.3f, 3.0f, 100.0f, 0.1f},
        {5, 3, 0.4f, 4.5f, 130.0f, 0.16f},
        {1, 10, 0.32f, 3.3f, 200.0f, 0.3f},
        {20, 7, 0.7f, 9.0f, 170.0f, 0.24f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "speed " << c.speedLevel << ", stamina " << c.staminaLevel);
        SetLevels(c.speedLevel, c.staminaLevel);
        perks->OnSwitchPlayerToThird();
        EXPECT_FLOAT_EQ(locomotion->motorAcceleration.x, c.groundSpeed);
        // The scene starts y at 1, so 0 here shows that the whole vector is replaced, not just x
        // and z.
        EXPECT_EQ(locomotion->motorAcceleration.y, 0.0f);
        EXPECT_FLOAT_EQ(locomotion->motorAcceleration.z, c.groundSpeed);
        EXPECT_EQ(run->maxStamina, c.maxStamina) << "worked out in whole numbers";
        EXPECT_FLOAT_EQ(run->staminaIncreaseRate, c.increaseRate);

        perks->OnSwitchPlayerToFirst();
        EXPECT_FLOAT_EQ(player->walkSpeedScale, c.walkScale);
    }
}

TEST_F(PerkManagerTest, NeitherSwitchTouchesTheCurrentStamina) {
    Open("Yard");
    SetLevels(2, 2);
    perks->OnSwitchPlayerToThird();
    EXPECT_EQ(run->stamina, 42.0f);

    run->SetStamina(17.0f);
    // Level 9 would give 190, 0.28 and 0.48 if the first-person switch applied it; the level 2
    // values below must survive.
    SetLevels(9, 9);
    perks->OnSwitchPlayerToFirst();
    EXPECT_EQ(run->stamina, 17.0f);
    EXPECT_EQ(run->maxStamina, 120.0f) << "first person leaves the third-person values alone";
    EXPECT_FLOAT_EQ(run->staminaIncreaseRate, 0.14f);
    EXPECT_FLOAT_EQ(locomotion->motorAcceleration.x, 0.34f);
}

TEST_F(PerkManagerTest, SwitchingToThirdRereadsTheProgressRecord) {
    Open("Yard");
    PlayerData::Create().coins = 999;
    perks->OnSwitchPlayerToThird();
    ASSERT_NE(PlayerData::instance(), nullptr);
    EXPECT_EQ(PlayerData::instance()->coins, 0) << "the unsaved change is dropped";
}

TEST_F(PerkManagerTest, APlayerWithoutTheControllerPiecesGetsWhatCanBeAppliedAndWarnings) {
    Open("Bare");
    SetLevels(5, 3);
    perks->OnSwitchPlayerToThird();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has no character locomotion"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has no run ability"));
    perks->OnSwitchPlayerToFirst();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "there is no current player"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace mirewind
