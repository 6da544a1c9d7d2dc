/*
 * Exercises the display that keeps the player's lives, shows stock and stamina, and decides which
 * cutscene follows the loss of the last life. The same object hierarchy is loaded as an entrance
 * and as a stage, and global variables carry the base and extra lives from one to the other, so
 * they have to be set before a stage is opened. Tests then trigger operations by name through
 * Call, which also steps a frame, and read the results from texts, images, variables and running
 * cutscenes. For the result cutscene, a small action placed inside it records the parameters it
 * was started with. Stamina takes another path: the run ability notifies the display directly,
 * without waiting for a frame.
 */
#include "stage/GameTimeUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "platform/ads/RequestAds.h"
#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/Action.h"
#include "platform/framework/Cutscene.h"

namespace mirewind {

// Keeps the parameters the result cutscene was run with, as the scene's own steps would see
// them.
class ParameterProbe : public framework::Action {
    MW_REFLECTED(ParameterProbe, framework::Action)
  public:
    static std::vector<framework::ActionParameter>& Seen() {
        // The engine creates the action from the scene data, so a test has no handle on it and
        // reads the parameters through this shared list instead. It outlives a single test, which
        // is why the fixture clears it.
        static std::vector<framework::ActionParameter> seen;
        return seen;
    }
    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override {
        Seen() = parameters;
    }
    // The action takes no time, so the cutscene goes straight on to its wait.
    float Run() override { return 0.0f; }
};

// The body is empty because the scene data sets no fields on this action. The registration is what
// lets the scene name it as a type.
MW_REGISTER(ParameterProbe) {}

namespace {

using engine::LogLevel;
using framework::ActionParameter;

// The starting values describe a new game: one base life, stage 1 chosen, nothing bought, won or
// cleared. Tests overwrite them through ACUtil, which finds a variable by its number, so the ids
// here have to agree with the constants used there.
constexpr const char* kGlobals = R"({"type": "GlobalVariablesAsset", "name": "GlobalVariables",
    "variables": [
        {"id": 1, "label": "GVAR_THIRD_EXTRA_PERSON", "type": "Boolean", "value": false},
        {"id": 3, "label": "GVAR_SELECTED_STAGE_NUMBER", "type": "Integer", "value": 1},
        {"id": 4, "label": "GVAR_INVENTORY_PREMIUM", "type": "Integer", "value": 0},
        {"id": 5, "label": "GVAR_INVENTORY_AMMO", "type": "Integer", "value": 0},
        {"id": 6, "label": "GVAR_INVENTORY_COIN", "type": "Integer", "value": 0},
        {"id": 7, "label": "GVAR_CLEARD_STAGE_NUMBER", "type": "Integer", "value": 0},
        {"id": 27, "label": "GVAR_INVENTORY_EX_LIFE", "type": "Integer", "value": 0},
        {"id": 28, "label": "GVAR_PURCHASED_KIOSK_LIFE", "type": "Boolean", "value": false},
        {"id": 31, "label": "GVAR_MAX_BASE_LIFE", "type": "Integer", "value": 1},
        {"id": 32, "label": "GVAR_INCREASED_EX_LIFE", "type": "Integer", "value": 0}]})";

// Ids 6 and 7 are the ones GameTimeUI holds as CAN_INCREASE_CLOCK and CAN_DECREASE_CLOCK, which
// the last test pins. These variables belong to the entrance scene; a stage declares a different
// set.
constexpr const char* kEntranceVariables = R"([
    {"id": 6, "label": "CAN_INCREASE_CLOCK", "type": "Boolean", "value": false},
    {"id": 7, "label": "CAN_DECREASE_CLOCK", "type": "Boolean", "value": false},
    {"id": 13, "label": "ENTRANCE_VAR_EX_LIFE_COUNT", "type": "Integer", "value": 0}])";

constexpr const char* kStageVariables = R"([
    {"id": 0, "label": "STAGE_VAR_SOUL", "type": "Integer", "value": 0},
    {"id": 16, "label": "STAGE_VAR_REWARDED", "type": "Boolean", "value": false}])";

// The display as both scenes carry it, with a continue cutscene and a result cutscene that
// each last a second, and the player with its run ability.
std::string Scene(bool entrance) {
    // The two scenes differ in their local variables and in the isEntrance flag, so a difference
    // in behaviour comes from those. In the result cutscene the probe stands before the wait, so
    // the parameters are recorded while the cutscene is still running. The order of the three
    // parameters is the order in which tests index them: text, teddy bears, bullets.
    return std::string(R"({"variables": )") + (entrance ? kEntranceVariables : kStageVariables) +
           R"(, "objects": [
        {"name": "Player", "tag": "Player",
         "components": [{"type": "Player"}, {"type": "RunAbility"}]},
        {"name": "Hud", "tag": "GameTimeCanvas",
         "components": [{"type": "GameTimeUI", "isEntrance": )" +
           (entrance ? "true" : "false") + R"(,
            "timeText": "Hud/Life", "exText": "Hud/Ex", "baseLifeImage": "Hud/LifeGauge",
            "staminaBase": "Hud/StaminaBase", "staminaValue": "Hud/StaminaValue",
            "continueCutscene": "Hud/Continue", "ShootingResult": "Hud/Result",
            "stageInfo": "Hud/StageInfo", "inventory": "Hud/Inventory",
            "soulText": "Hud/StageInfo/Soul", "ammoStageText": "Hud/StageInfo/Ammo",
            "coinText": "Hud/Inventory/Coin", "premiumText": "Hud/Inventory/Premium",
            "ammoEntranceText": "Hud/Inventory/Ammo", "exLifeText": "Hud/Inventory/ExLife",
            "debugText": "Hud/Debug"}],
         "children": [
            {"name": "Life", "components": [{"type": "Text"}]},
            {"name": "Ex", "components": [{"type": "Text"}]},
            {"name": "LifeGauge", "components": [{"type": "Image"}]},
            {"name": "StaminaBase", "components": [{"type": "Image"}]},
            {"name": "StaminaValue", "components": [{"type": "Image"}]},
            {"name": "Debug", "components": [{"type": "Text"}]},
            {"name": "StageInfo", "children": [
                {"name": "Soul", "components": [{"type": "Text"}]},
                {"name": "Ammo", "components": [{"type": "Text"}]}]},
            {"name": "Inventory", "children": [
                {"name": "Coin", "components": [{"type": "Text"}]},
                {"name": "Premium", "components": [{"type": "Text"}]},
                {"name": "Ammo", "components": [{"type": "Text"}]},
                {"name": "ExLife", "components": [{"type": "Text"}]}]},
            {"name": "Continue", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionWait", "seconds": 1.0}]}]},
            {"name": "Result", "components": [{"type": "Cutscene", "useParameters": true,
                "parameters": [
                    {"label": "text", "parameterType": "String"},
                    {"label": "teddy bears", "parameterType": "Integer"},
                    {"label": "bullets", "parameterType": "Integer"}],
                "actions": [{"type": "ParameterProbe"},
                            {"type": "ActionWait", "seconds": 1.0}]}]}]}]})";
}

class GameTimeUITest : public engine::test::EngineTest {
  protected:
    GameTimeUITest() {
        // Parameters left by an earlier test would otherwise satisfy the size checks even if no
        // result cutscene had run.
        ParameterProbe::Seen().clear();
        content.Assets("GlobalVariables", kGlobals);
        content.Scene("Entrance", Scene(true));
        content.Scene("MainStage", Scene(false));
        // A scene without a display, for tests that need to reach the entrance from somewhere
        // other than a stage.
        content.Scene("Shop", R"({"objects": [{"name": "Shelf"}]})");
        rt.GetSettings().Set("ads.units.interstitial", "unit-test/interstitial");
    }

    // Opens the scene and runs its first frame, so the display has been drawn once.
    void Open(const char* scene) {
        ASSERT_TRUE(rt.Scenes().LoadNow(scene));
        rt.Step();
        ASSERT_NE(Hud(), nullptr);
    }
    void OpenStage(int baseLives, int extraLives, int stage = 1) {
        // The stage takes these values over as it opens and sets the extra lives back to zero, so
        // they must be in place before the load.
        ACUtil::SetGlobalInt(ACUtil::GVAR_MAX_BASE_LIFE, baseLives);
        ACUtil::SetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE, extraLives);
        ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, stage);
        Open("MainStage");
    }

    GameTimeUI* Hud() const {
        // Looked up afresh on each call, since loading a scene replaces the display and a test may
        // destroy it. The result is null when no object carries the tag.
        engine::GameObject* o = world.FindWithTag(GameTimeUI::kTag);
        return o ? o->GetComponent<GameTimeUI>() : nullptr;
    }
    // Calls an operation by name, as the scenes' action lists and interface events do.
    void Call(const char* operation, const engine::Value& argument = {}) {
        // The message has to find a receiver, so a misspelt operation fails here instead of
        // passing as a test in which nothing happened. The step lets the display redraw before the
        // caller reads its texts.
        ASSERT_TRUE(world.FindWithTag(GameTimeUI::kTag)->SendMessage(operation, argument));
        rt.Step();
    }
    engine::GameObject& Object(const std::string& path) const {
        // Paths start below Hud, so "StageInfo/Soul" here is the object the scene data calls
        // "Hud/StageInfo/Soul".
        engine::GameObject* o = world.Find("Hud")->FindChild(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    std::string TextOf(const std::string& path) const {
        return Object(path).GetComponent<engine::Text>()->GetText();
    }
    engine::Image& ImageOf(const std::string& path) const {
        return *Object(path).GetComponent<engine::Image>();
    }
    framework::Cutscene& CutsceneOn(const std::string& path) const {
        return *Object(path).GetComponent<framework::Cutscene>();
    }
    controller::RunAbility& Run() const {
        return *world.Find("Player")->GetComponent<controller::RunAbility>();
    }
};

// One life is given, and the kiosk purchase and the extra character add one each, so having both
// makes three. The entrance writes the sum to the global variable that a stage later reads.
TEST_F(GameTimeUITest, TheEntranceWorksOutTheBaseLivesFromWhatWasBought) {
    struct Case {
        bool kioskLife;
        bool extraCharacter;
        int lives;
    };
    for (Case c :
         {Case{false, false, 1}, Case{true, false, 2}, Case{false, true, 2}, Case{true, true, 3}}) {
        SCOPED_TRACE(testing::Message()
                     << "kiosk " << c.kioskLife << ", character " << c.extraCharacter);
        // Set before the scene opens, because the sum is worked out on the way in. The globals
        // survive the load, so each case sets both flags.
        ACUtil::SetGlobalBool(ACUtil::GVAR_PURCHASED_KIOSK_LIFE, c.kioskLife);
        ACUtil::SetGlobalBool(ACUtil::GVAR_THIRD_EXTRA_PERSON, c.extraCharacter);
        Open("Entrance");
        EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_MAX_BASE_LIFE), c.lives);
        EXPECT_EQ(TextOf("Life"), std::to_string(c.lives));
        EXPECT_FALSE(Object("StageInfo").ActiveSelf());
        EXPECT_TRUE(Object("Inventory").ActiveSelf());
    }
}

TEST_F(GameTimeUITest, BuyingTheLifePowerUpAtTheEntranceRaisesTheBaseLivesAtOnce) {
    ACUtil::SetGlobalBool(ACUtil::GVAR_THIRD_EXTRA_PERSON, true);
    Open("Entrance");
    ASSERT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_MAX_BASE_LIFE), 2);
    // No scene is loaded in between, so the operation itself has to work the sum out again: 1 + 1
    // for the character + 1 for the purchase.
    Call("PurchaseBaseLifePowerUp");
    EXPECT_TRUE(ACUtil::GetGlobalBool(ACUtil::GVAR_PURCHASED_KIOSK_LIFE));
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_MAX_BASE_LIFE), 3);
    EXPECT_EQ(TextOf("Life"), "3");
}

// Coins, premium and ammo go through digit grouping and extra lives do not, which is why those use
// numbers above 999. With no extra lives won, the Ex text is empty and not "+0".
TEST_F(GameTimeUITest, TheEntranceShowsTheStockGroupedAndTheExtraLivesPlain) {
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN, 1234567);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM, 0);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, 12345);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE, 1234);
    ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, 4);
    Open("Entrance");
    EXPECT_EQ(TextOf("Inventory/Coin"), "1,234,567");
    EXPECT_EQ(TextOf("Inventory/Premium"), "0");
    EXPECT_EQ(TextOf("Inventory/Ammo"), "12,345");
    EXPECT_EQ(TextOf("Inventory/ExLife"), "1234");
    EXPECT_EQ(TextOf("Debug"), "4");
    EXPECT_EQ(TextOf("Ex"), "");

    ACUtil::IncreaseCoin(1);
    rt.Step();
    EXPECT_EQ(TextOf("Inventory/Coin"), "1,234,568") << "redrawn every frame";
}

TEST_F(GameTimeUITest, AStageTakesOverTheLivesAndSpendsTheExtraLifeFirst) {
    // Two base lives and one extra life make three in play, and the gauge fills a tenth for each:
    // 0.3 at the start, then 0.2, 0.1 and 0.
    OpenStage(2, 1);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE), 0)
        << "extra lives won at the entrance are for one stage";
    EXPECT_TRUE(Object("StageInfo").ActiveSelf());
    EXPECT_FALSE(Object("Inventory").ActiveSelf());

    struct Shown {
        std::string life;
        std::string extra;
        float gauge;
        bool continueRunning;
    };
    const std::vector<Shown> afterEachHit = {
        {"2", "+1", 0.3f, false},  // before any hit
        {"2", "", 0.2f, false},
        {"1", "", 0.1f, false},
        {"0", "", 0.0f, true},
    };
    for (size_t hit = 0; hit < afterEachHit.size(); ++hit) {
        SCOPED_TRACE(testing::Message() << hit << " hits");
        // The first row describes the display before any damage, so the first pass sends none.
        if (hit > 0)
            Call("playerDamage");
        const Shown& s = afterEachHit[hit];
        EXPECT_EQ(TextOf("Life"), s.life);
        EXPECT_EQ(TextOf("Ex"), s.extra);
        EXPECT_FLOAT_EQ(ImageOf("LifeGauge").FillAmount(), s.gauge);
        EXPECT_EQ(CutsceneOn("Continue").IsRunning(), s.continueRunning);
    }
    EXPECT_TRUE(Hud()->IsGameOver());
    EXPECT_FALSE(CutsceneOn("Result").IsRunning());
}

TEST_F(GameTimeUITest, HitsAfterTheLastLifeDoNotSinkBelowZeroSoAContinueCanEndAgain) {
    // One hit uses up the single life, and the two that follow must leave the count at 0. If it
    // sank to -2, the life given by the continue would bring it to -1 and the player would have
    // nothing to play on.
    OpenStage(1, 0);
    Call("playerDamage");
    ASSERT_TRUE(CutsceneOn("Continue").IsRunning());
    // The zombies keep swinging while the continue is offered.
    Call("playerDamage");
    Call("playerDamage");
    EXPECT_EQ(Hud()->Life(), 0);
    EXPECT_EQ(TextOf("Life"), "0");
    // The continue cutscene has to be over before the last hit, otherwise finding it running at
    // the end would not prove that it was started again.
    rt.Run(10);
    ASSERT_FALSE(CutsceneOn("Continue").IsRunning());

    Call("RecoveryPlayerLife");
    EXPECT_EQ(TextOf("Life"), "1") << "the continue's life is one to play on";
    Call("playerDamage");
    EXPECT_EQ(TextOf("Life"), "0");
    EXPECT_TRUE(CutsceneOn("Continue").IsRunning()) << "losing it ends the game again";
}

TEST_F(GameTimeUITest, AStageEnteredWithNoLivesEndsOnTheFirstHit) {
    // The count is already at zero, so the hit cannot lower it. The end of the game must therefore
    // follow from having no life left after a hit and not from the step from 1 to 0.
    OpenStage(0, 0);
    Call("playerDamage");
    EXPECT_EQ(Hud()->Life(), 0);
    EXPECT_TRUE(CutsceneOn("Continue").IsRunning());
    EXPECT_TRUE(Hud()->IsGameOver());
}

TEST_F(GameTimeUITest, AfterGameOverOnlyAContinueAddsALife) {
    OpenStage(1, 0);
    // One base life and the added one make two, so two hits are needed to end the game.
    Call("addGameExtraLife");
    EXPECT_EQ(TextOf("Life"), "2") << "before game over it adds";
    Call("playerDamage");
    Call("playerDamage");
    ASSERT_TRUE(Hud()->IsGameOver());

    // After the game over this operation changes neither the life count nor the rewarded flag.
    // RecoveryPlayerLife changes both, and the flag stays in the scene as the sign that a continue
    // was used.
    Call("addGameExtraLife");
    EXPECT_EQ(Hud()->Life(), 0);
    EXPECT_FALSE(ACUtil::GetLocalBool(ACUtil::STAGE_VAR_REWARDED));
    Call("RecoveryPlayerLife");
    EXPECT_EQ(Hud()->Life(), 1);
    EXPECT_TRUE(ACUtil::GetLocalBool(ACUtil::STAGE_VAR_REWARDED));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "RecoveryPlayerLife"));
    EXPECT_TRUE(Hud()->IsGameOver()) << "a continue does not undo the game over";
}

TEST_F(GameTimeUITest, TheKillRewardFollowsItsBands) {
    struct Case {
        int killed;
        int teddyBears;
        int bullets;
    };
    // The rows pair the first and last count of a band, so a limit moved by one fails: 7 kills
    // earn 20 bullets and no bear, 8 earn one bear and 30 bullets. Zero and negative counts earn
    // nothing, and the top band has no upper limit up to the largest int. From 51 to 100 kills the
    // bullets stay at 500 while the bears rise from 10 to 15 at 71.
    for (Case c :
         {Case{-3, 0, 0},    Case{0, 0, 0},      Case{1, 0, 20},      Case{7, 0, 20},
          Case{8, 1, 30},    Case{10, 1, 30},    Case{11, 3, 50},     Case{15, 3, 50},
          Case{16, 4, 100},  Case{20, 4, 100},   Case{21, 5, 150},    Case{30, 5, 150},
          Case{31, 7, 200},  Case{50, 7, 200},   Case{51, 10, 500},   Case{70, 10, 500},
          Case{71, 15, 500}, Case{100, 15, 500}, Case{101, 20, 1000}, Case{2147483647, 20, 1000}}) {
        SCOPED_TRACE(c.killed);
        EXPECT_EQ(GameTimeUI::RewardForKills(c.killed),
                  (GameTimeUI::KillReward{c.teddyBears, c.bullets}));
    }
}

TEST_F(GameTimeUITest, LosingTheLastLifeOnTheExtraStageRunsTheResultWithTheReward) {
    // Stage 7 is treated as the extra stage: its soul text shows dashes in place of a count, and
    // its last life leads to the result cutscene and not to the continue.
    OpenStage(1, 0, 7);
    EXPECT_EQ(TextOf("StageInfo/Soul"), "Soul: ---");
    // The kill count has to arrive before the last life is lost, since the reward is worked out
    // from it at that moment. Eight kills fall in the band for one teddy bear and 30 bullets.
    Call("killedEnemy", 8);
    Call("playerDamage");

    EXPECT_TRUE(CutsceneOn("Result").IsRunning());
    EXPECT_FALSE(CutsceneOn("Continue").IsRunning());
    const auto& seen = ParameterProbe::Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].stringValue, "君が倒した数は8体。\n報酬:ぬいぐるみ1個\n弾丸30発");
    EXPECT_EQ(seen[1].intValue, 1);
    EXPECT_EQ(seen[2].intValue, 30);
}

TEST_F(GameTimeUITest, TheResultTextSpellsOutKillsAndReward) {
    struct Case {
        int killed;
        const char* text;
    };
    // Zero kills still produce the full text with zeros in it. The row with 1234 kills has the
    // four digits needed to show a separator if there were one.
    for (Case c : {Case{0, "君が倒した数は0体。\n報酬:ぬいぐるみ0個\n弾丸0発"},
                   Case{100, "君が倒した数は100体。\n報酬:ぬいぐるみ15個\n弾丸500発"},
                   Case{1234, "君が倒した数は1234体。\n報酬:ぬいぐるみ20個\n弾丸1000発"}}) {
        SCOPED_TRACE(c.killed);
        EXPECT_EQ(GameTimeUI::ShootingResultText(c.killed, GameTimeUI::RewardForKills(c.killed)),
                  c.text)
            << "no digit grouping in the result";
    }
}

TEST_F(GameTimeUITest, TheLastKillCountPushedIsTheOneRewarded) {
    OpenStage(1, 0, 7);
    // On its own this count would earn 5 teddy bears and 150 bullets. The 101 pushed after it
    // moves the reward to the top band, 20 and 1000.
    Call("killedEnemy", 30);
    Call("killedEnemy", 101);
    Call("playerDamage");
    const auto& seen = ParameterProbe::Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].intValue, 20);
    EXPECT_EQ(seen[2].intValue, 1000);
}

TEST_F(GameTimeUITest, AMissingCutsceneIsReportedAndTheGameIsStillOver) {
    OpenStage(1, 0);
    // The reference is emptied on the live display, so the loss of the last life finds nothing to
    // start. It must still be logged and the game must still end.
    Hud()->continueCutscene = {};
    Call("playerDamage");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "continueCutscene is not set"));
    EXPECT_TRUE(Hud()->IsGameOver());
    EXPECT_EQ(TextOf("Life"), "0");
}

TEST_F(GameTimeUITest, TheStageShowsAmmoAndSouls) {
    // The stage writes ammo as plain digits, 1234, while the entrance groups the same variable.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, 1234);
    OpenStage(1, 0, 3);
    // The soul count is a local variable of the stage scene, so it can be set once the scene is
    // loaded and needs one more frame to show.
    ACUtil::SetLocalInt(ACUtil::STAGE_VAR_SOUL, 2);
    rt.Step();
    EXPECT_EQ(TextOf("StageInfo/Ammo"), "Ammo:1234");
    EXPECT_EQ(TextOf("StageInfo/Soul"), "Soul: 2/4");
    EXPECT_EQ(TextOf("Debug"), "3");
}

TEST_F(GameTimeUITest, ExtraLivesWonAtTheEntranceWaitForTheNextStage) {
    Open("Entrance");
    // Lives won here are added to a global variable and not to the base lives, so they show up as
    // "+2" in the Ex text.
    Call("IncreasePlayerExLife");
    Call("IncreasePlayerExLife");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "IncreasePlayerExLife"));
    EXPECT_EQ(TextOf("Ex"), "+2");
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE), 2);
    // Copies the number of waiting lives into a variable of the entrance scene; the global keeps
    // its value, as the trip to the shop shows.
    Call("PutExLife");
    EXPECT_EQ(ACUtil::GetLocalInt(ACUtil::ENTRANCE_VAR_EX_LIFE_COUNT), 2);

    // A visit to the shop and back: the two are still waiting, and shown.
    ASSERT_TRUE(rt.Scenes().LoadNow("Shop"));
    rt.Step();
    Open("Entrance");
    EXPECT_EQ(TextOf("Ex"), "+2");

    // Opening the stage is what uses them up: the display takes the two over and the global goes
    // back to zero, so a following stage would not get them again.
    Open("MainStage");
    EXPECT_EQ(TextOf("Ex"), "+2");
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE), 0);
}

// Forward is open while the chosen stage is not above the highest cleared one, and it closes at
// stage 6 however many are cleared. Back is open above stage 1. With 3 cleared, stage 3 may still
// go forward to 4, but 4 may not go on to 5. With nothing cleared both are closed, even when stage
// 3 is chosen.
TEST_F(GameTimeUITest, TheClockMovesOnlyBetweenStageOneAndOnePastTheHighestCleared) {
    struct Case {
        int cleared;
        int selected;
        bool forward;
        bool back;
    };
    for (Case c : {Case{3, 4, false, true}, Case{3, 5, false, true}, Case{3, 1, true, false},
                   Case{3, 2, true, true}, Case{3, 3, true, true}, Case{10, 6, false, true},
                   Case{6, 6, false, true}, Case{0, 1, false, false}, Case{0, 3, false, false},
                   Case{1, 1, true, false}, Case{2, 7, false, true}}) {
        SCOPED_TRACE(testing::Message() << "cleared " << c.cleared << ", selected " << c.selected);
        Open("Entrance");
        ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, c.cleared);
        ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, c.selected);
        // Both flags start as the opposite of what is expected, so a flag the operation fails to
        // write makes the case fail.
        ACUtil::SetLocalBool(GameTimeUI::CAN_INCREASE_CLOCK, !c.forward);
        ACUtil::SetLocalBool(GameTimeUI::CAN_DECREASE_CLOCK, !c.back);
        Call("ToggleClockOptions");
        EXPECT_EQ(ACUtil::GetLocalBool(GameTimeUI::CAN_INCREASE_CLOCK), c.forward);
        EXPECT_EQ(ACUtil::GetLocalBool(GameTimeUI::CAN_DECREASE_CLOCK), c.back);
    }
}

TEST_F(GameTimeUITest, ANegativeHighestClearedLeavesTheClockControlsAlone) {
    Open("Entrance");
    ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, -1);
    // Both starting combinations are tried, because with just one of them an operation that wrote
    // fixed values could pass by chance.
    for (bool forward : {false, true}) {
        ACUtil::SetLocalBool(GameTimeUI::CAN_INCREASE_CLOCK, forward);
        ACUtil::SetLocalBool(GameTimeUI::CAN_DECREASE_CLOCK, !forward);
        Call("ToggleClockOptions");
        EXPECT_EQ(ACUtil::GetLocalBool(GameTimeUI::CAN_INCREASE_CLOCK), forward);
        EXPECT_EQ(ACUtil::GetLocalBool(GameTimeUI::CAN_DECREASE_CLOCK), !forward);
    }
    // These two operations write their argument straight to the flag and do not look at the
    // highest cleared stage, which is still -1 here.
    Call("SetCanIncreaseClock", true);
    Call("SetCanDecreaseClock", false);
    EXPECT_TRUE(ACUtil::GetLocalBool(GameTimeUI::CAN_INCREASE_CLOCK));
    EXPECT_FALSE(ACUtil::GetLocalBool(GameTimeUI::CAN_DECREASE_CLOCK));
}

TEST_F(GameTimeUITest, ComingBackFromAStageRequestsAnInterstitial) {
    struct Case {
        engine::SystemLanguage device;
        const char* from;
        size_t interstitials;
    };
    // Both conditions have to hold: the previous scene is a stage and the device language is
    // Japanese. The other two rows each break one of them.
    for (Case c : {Case{engine::SystemLanguage::Japanese, "MainStage", 1},
                   Case{engine::SystemLanguage::Japanese, "Shop", 0},
                   Case{engine::SystemLanguage::English, "MainStage", 0}}) {
        SCOPED_TRACE(c.from);
        rt.GetDevice().SetLanguage(c.device);
        rt.Service<ads::RequestAds>().Sandbox()->Drain();
        // The list grows over the whole test, so each case compares the count before and after. It
        // is taken before the scene to come from is loaded, which means a request made on that
        // visit would be counted too.
        const size_t before = rt.Service<ads::RequestAds>().Sandbox()->Interstitials().size();
        ASSERT_TRUE(rt.Scenes().LoadNow(c.from));
        rt.Step();
        Open("Entrance");
        EXPECT_EQ(rt.Service<ads::RequestAds>().Sandbox()->Interstitials().size() - before,
                  c.interstitials);
    }
    rt.Service<ads::RequestAds>().Sandbox()->Drain();
}

TEST_F(GameTimeUITest, TheStaminaGaugeShowsInThirdPersonAndFollowsTheRun) {
    OpenStage(1, 0);
    // The argument is true for first person, where the gauge is hidden, and false for third
    // person.
    Call("OnSwitchPlayer", true);
    EXPECT_FALSE(ImageOf("StaminaBase").Enabled());
    EXPECT_FALSE(ImageOf("StaminaValue").Enabled());

    Call("OnSwitchPlayer", false);
    EXPECT_TRUE(ImageOf("StaminaBase").Enabled());
    EXPECT_TRUE(ImageOf("StaminaValue").Enabled());
    struct Case {
        float stamina;
        engine::Color color;
    };
    // Thirty is the lowest value listed that still shows green, and 29 is already red. The fill is
    // the stamina divided by 100.
    for (Case c : {Case{30.0f, engine::Color::Green()}, Case{100.0f, engine::Color::Green()},
                   Case{29.0f, engine::Color::Red()}, Case{0.0f, engine::Color::Red()}}) {
        SCOPED_TRACE(c.stamina);
        // No frame is stepped before the checks: the run ability calls its listener from within
        // SetStamina, and the display updates the image there.
        Run().SetStamina(c.stamina);
        EXPECT_FLOAT_EQ(ImageOf("StaminaValue").FillAmount(), c.stamina / 100.0f);
        EXPECT_EQ(ImageOf("StaminaValue").GetColor(), c.color);
    }
}

TEST_F(GameTimeUITest, TheGaugeReplacesAnyOtherStaminaListenerAndLetsGoWithItsScene) {
    OpenStage(1, 0);
    int heardByOther = 0;
    // The run ability holds one listener at a time. Switching to third person installs the
    // display's own, so this counter has to stay at zero afterwards.
    Run().SetStaminaListener([&](float) { ++heardByOther; });
    Call("OnSwitchPlayer", false);
    Run().SetStamina(50.0f);
    EXPECT_EQ(heardByOther, 0);
    EXPECT_FLOAT_EQ(ImageOf("StaminaValue").FillAmount(), 0.5f);

    // The player outlives the display, so the reference stays good after Hud is destroyed. The
    // listener has to be released along with the display, or the next stamina change would call
    // into an object that no longer exists.
    controller::RunAbility& run = Run();
    world.Destroy(*world.Find("Hud"));
    rt.Step();
    ASSERT_EQ(Hud(), nullptr);
    run.SetStamina(10.0f);
    EXPECT_FLOAT_EQ(run.NormalizedStamina(), 0.1f) << "the gone display is not called";
}

TEST_F(GameTimeUITest, ThirdPersonWithoutARunAbilityWarnsAndStillShowsTheGauge) {
    OpenStage(1, 0);
    // Removes the component and leaves the player object in the scene, so the display finds a
    // player but no run ability to listen to. It logs that and still switches the images on.
    world.Destroy(Run());
    rt.Step();
    Call("OnSwitchPlayer", false);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no run ability"));
    EXPECT_TRUE(ImageOf("StaminaValue").Enabled());
}

// Scenes refer to these operations by string, so a renamed method would still compile and fail
// once a scene calls it. The check needs no scene or fixture, since the registry is filled by the
// registrations themselves.
TEST(GameTimeUIRegistryTest, EveryOperationIsCallableByName) {
    const engine::TypeInfo* type = engine::Registry::Instance().Find("GameTimeUI");
    ASSERT_NE(type, nullptr);
    for (const char* name :
         {"InitBaseLife", "isExStage", "RecoveryPlayerLife", "IncreasePlayerExLife",
          "PurchaseBaseLifePowerUp", "OnSwitchPlayer", "OnChangeStamina", "addGameExtraLife",
          "playerDamage", "killedEnemy", "ToggleClockOptions", "SetCanIncreaseClock",
          "SetCanDecreaseClock", "PutExLife"})
        EXPECT_NE(type->FindOperation(name), nullptr) << name;
    // Scene data stores the bare numbers, so changing a constant would make the display write to a
    // different variable.
    EXPECT_EQ(GameTimeUI::CAN_INCREASE_CLOCK, 6);
    EXPECT_EQ(GameTimeUI::CAN_DECREASE_CLOCK, 7);
}

}  // namespace
}  // namespace mirewind
