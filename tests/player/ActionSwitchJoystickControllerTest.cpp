/*
 * Checks the cutscene step that swaps the touch layout between first and third person. The step
 * picks the visible controls from its view flag and the held item's global, then tells the
 * heads-up display and the player's perks. The tests run it directly on a scene with six controls
 * and read the results from control visibility, the stamina gauge, the player's walk speed and the
 * log. Later tests take pieces away to show which ones the step needs and which it can do without.
 */
#include "player/ActionSwitchJoystickController.h"

#include <gtest/gtest.h>

#include <array>

#include "core/ACUtil.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/ui/Image.h"
#include "platform/framework/Player.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchControls.h"
#include "platform/touch/TouchJoystick.h"
#include "player/PerkManager.h"
#include "stage/GameTimeUI.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// The order is shared with the expected layouts below: position i of a layout is the visibility of
// control i. A control added here needs a place in each layout and a larger array size.
constexpr std::array<const char*, 6> kControls{"Camera First", "Camera Third", "Action",
                                               "Aim",          "Reload",       "Run"};
using Shown = std::array<bool, 6>;

// The touch canvas, a player with its perks and a heads-up display whose stamina gauge shows
// which view it was last told about. Nothing is stepped: the step acts at once.
class ActionSwitchJoystickControllerTest : public engine::test::EngineTest {
  protected:
    ActionSwitchJoystickControllerTest() {
        // The held item starts at 0, which is not the gun case. The speed level is 2, and the
        // first-person walk speed is later compared with the scale for that level.
        content.Assets("GlobalVariables", R"({"type": "GlobalVariablesAsset",
            "name": "GlobalVariables", "variables": [
            {"id": 2, "label": "GVAR_PLAYER_TYPE", "type": "Integer", "value": 0},
            {"id": 25, "label": "GVAR_LV_SPEED", "type": "Integer", "value": 2},
            {"id": 26, "label": "GVAR_LV_STAMINA", "type": "Integer", "value": 1}]})");
        content.Scene("Stage", R"({"objects": [
            {"name": "Player", "tag": "Player",
             "components": [{"type": "Player"}, {"type": "PerkManager"}]},
            {"name": "Canvas", "children": [
                {"name": "Camera Third", "components": [{"type": "TouchJoystick",
                    "horizontalAxis": "Horizontal", "verticalAxis": "Vertical"}]},
                {"name": "Camera First", "components": [{"type": "TouchJoystick",
                    "horizontalAxis": "FreeAim X", "verticalAxis": "FreeAim Y"}]},
                {"name": "Action", "components": [{"type": "TouchButton"}]},
                {"name": "Aim", "components": [{"type": "TouchButton"}]},
                {"name": "Reload", "components": [{"type": "TouchButton"}]},
                {"name": "Run", "components": [{"type": "TouchButton"}]}]},
            {"name": "Hud", "children": [
                {"name": "StaminaBase", "components": [{"type": "Image"}]}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Stage"));
        gauge = world.Find("Hud")->FindChild("StaminaBase")->GetComponent<engine::Image>();
        // The display is added after the scene has loaded, so its gauge is wired by hand instead
        // of through scene data.
        hud = &world.Find("Hud")->AddComponent<GameTimeUI>();
        hud->staminaBase = gauge;
    }

    void Switch(bool firstPerson) {
        // The step lives on the stack without a cutscene around it. A result of 0 means that there
        // is nothing left to wait for, so the callers can check its effects straight away.
        ActionSwitchJoystickController step;
        step.isFirstperson = firstPerson;
        EXPECT_FLOAT_EQ(step.Run(), 0.0f) << "finished at once";
    }
    // Gathers visibility in the order of the control list, so that a whole layout is compared at
    // once. An unknown name reads as hidden.
    Shown Visible() {
        Shown shown{};
        for (size_t i = 0; i < kControls.size(); ++i)
            shown[i] = rt.Service<touch::TouchControls>().IsControlVisible(kControls[i]);
        return shown;
    }
    framework::Player& Player() { return *world.Find("Player")->GetComponent<framework::Player>(); }

    engine::Image* gauge = nullptr;
    GameTimeUI* hud = nullptr;
};

//                         first  third  Action Aim    Reload Run
constexpr Shown kFirstGun{true, false, true, true, true, false};
// In first person without the gun, just the aim stick stays.
constexpr Shown kFirstOther{true, false, false, false, false, false};
// Third person has the movement stick and the run button whatever item is held.
constexpr Shown kThird{false, true, false, false, false, true};

TEST_F(ActionSwitchJoystickControllerTest, TheLayoutFollowsTheViewAndTheHeldItem) {
    struct Case {
        bool firstPerson;
        int playerType;
        Shown shown;
    };
    // The cases share one scene, so each starts from the layout the previous one left. The last
    // repeats the first after two third-person layouts, which shows that the gun's buttons come
    // back. Type 2 is treated like type 0: no gun buttons.
    for (const Case& c :
         {Case{true, 1, kFirstGun}, Case{true, 0, kFirstOther}, Case{true, 2, kFirstOther},
          Case{false, 1, kThird}, Case{false, 0, kThird}, Case{true, 1, kFirstGun}}) {
        SCOPED_TRACE(testing::Message()
                     << "first person " << c.firstPerson << ", global 2 = " << c.playerType);
        // Comes before the switch because the step reads the global when it runs; changing it
        // later would not alter the layout.
        ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, c.playerType);
        Switch(c.firstPerson);
        EXPECT_EQ(Visible(), c.shown);
    }
}

TEST_F(ActionSwitchJoystickControllerTest, TheHudAndThePerksHearOfTheSwitch) {
    Switch(true);
    EXPECT_FALSE(gauge->Enabled()) << "no stamina gauge in first person";
    EXPECT_FLOAT_EQ(Player().walkSpeedScale, PerkManager::WalkSpeedScaleForLevel(2));

    // Reset by hand so that a second use of the first-person perk would show as a value other than
    // 1.
    Player().walkSpeedScale = 1.0f;
    Switch(false);
    EXPECT_TRUE(gauge->Enabled());
    EXPECT_FLOAT_EQ(Player().walkSpeedScale, 1.0f) << "the first-person perk only";
    // The player in this scene has no character, so applying the third-person perks logs this
    // warning, which serves here as proof that they were reached.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "PerkManager: \"Player\" has no character"))
        << "the third-person perks were applied";
}

TEST_F(ActionSwitchJoystickControllerTest, WithoutEitherStickObjectNothingChanges) {
    for (const char* missing : {"Camera First", "Camera Third"}) {
        SCOPED_TRACE(missing);
        // Every round starts from the third-person layout with the gauge on. That switch logs the
        // perk warning itself, so the log is cleared before the part that must stay quiet.
        Switch(false);
        log.Clear();
        engine::GameObject* stick = world.Find(missing);
        // Renaming hides the object from lookups by name but leaves its control whole, so it can
        // be put back for the layout check and the next round.
        stick->SetName("Elsewhere");
        // With this value a working switch would show the full gun layout, so an unchanged layout
        // is a clear sign that the step stopped early.
        ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
        Switch(true);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        EXPECT_TRUE(gauge->Enabled()) << "the display was not told";
        EXPECT_FLOAT_EQ(Player().walkSpeedScale, 1.0f) << "nor the perks";
        // Visibility is looked up by object name too, so the name must be restored before the
        // layout is read.
        stick->SetName(missing);
        EXPECT_EQ(Visible(), kThird);
    }
}

TEST_F(ActionSwitchJoystickControllerTest, WithoutHudOrPerksTheControlsStillSwitch) {
    // The display pointer is dangling after this and must not be used again in the test; the gauge
    // belongs to another object and is unaffected.
    world.DestroyImmediate(*hud);
    world.DestroyImmediate(*world.Find("Player")->GetComponent<PerkManager>());
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
    Switch(true);
    EXPECT_EQ(Visible(), kFirstGun);
    EXPECT_FLOAT_EQ(Player().walkSpeedScale, 1.0f);

    // Now the whole player is gone, not just its perks, and the switch back must still reach the
    // controls.
    world.DestroyImmediate(*world.Find("Player"));
    Switch(false);
    EXPECT_EQ(Visible(), kThird);
}

TEST_F(ActionSwitchJoystickControllerTest, AMissingButtonIsNamedAndTheOtherControlsSwitch) {
    // Two different gaps: here the object itself is gone, while "Aim" below keeps its object and
    // loses the button component. Each has its own warning.
    world.DestroyImmediate(*world.Find("Reload"));
    world.DestroyImmediate(*world.Find("Aim")->GetComponent<touch::TouchButton>());
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
    Switch(true);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no control object \"Reload\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Aim\" has no touch control"));
    auto& controls = rt.Service<touch::TouchControls>();
    // Asked one by one, since the full gun layout expects "Aim" and "Reload" to be visible, which
    // they cannot be here.
    EXPECT_TRUE(controls.IsControlVisible("Camera First"));
    EXPECT_FALSE(controls.IsControlVisible("Camera Third"));
    EXPECT_TRUE(controls.IsControlVisible("Action"));
    EXPECT_FALSE(controls.IsControlVisible("Run"));
}

}  // namespace
}  // namespace mirewind
