/*
 * Checks two screens that draw the game's globals as text, the pause screen with its levels and
 * the inventory display with its counts. The fixture registers the globals and three small scenes;
 * a test sets some globals, loads a scene, steps a frame so the texts are drawn, and reads them
 * back through Shown. Click presses a button, which runs the operation wired to it in the scene
 * text, and Global reads the outcome. The progress record is one shared instance, so it is
 * forgotten before and after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "flow/InventoryCanvas.h"
#include "flow/PauseCanvas.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "stage/StageFixture.h"

namespace mirewind {
namespace {

// The pause screen and the inventory display over the globals they show, with the progress
// record in a store of the test's own.
class CanvasTest : public engine::test::EngineTest {
  protected:
    CanvasTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirewind-canvas-XXXXXX").string();
        // mkdtemp creates the directory and writes its final name over the six X's, so it needs a
        // writable buffer ending in them; `pattern` holds the real path only after this call.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        rt.GetSettings().Set("store.path", (dir_ / "prefs.sqlite").string());
        // Drops any record an earlier test left, so that the next load happens with the new store
        // path already set.
        PlayerData::Forget();
        // Registered before any test sets or reads them. The tests count on a variable they have
        // not set being 0.
        content.Assets("GlobalVariables",
                       test::IntegerGlobals(
                           {ACUtil::GVAR_SELECTED_STAGE_NUMBER, ACUtil::GVAR_INVENTORY_PREMIUM,
                            ACUtil::GVAR_INVENTORY_AMMO, ACUtil::GVAR_INVENTORY_COIN,
                            ACUtil::GVAR_CLEARD_STAGE_NUMBER, ACUtil::GVAR_LV_MAGAZINE,
                            ACUtil::GVAR_LV_FIRE_POWER, ACUtil::GVAR_LV_SPEED,
                            ACUtil::GVAR_LV_STAMINA, ACUtil::GVAR_INVENTORY_EX_LIFE}));
        content.Scene("Pause", R"({"objects": [
            {"name": "Magazine", "components": [{"type": "Text"}]},
            {"name": "Power", "components": [{"type": "Text"}]},
            {"name": "Speed", "components": [{"type": "Text"}]},
            {"name": "Stamina", "components": [{"type": "Text"}]},
            {"name": "Stage", "components": [{"type": "Text"}]},
            {"name": "PauseCanvas", "components": [{"type": "PauseCanvas",
                "lvMagazineText": "Magazine", "lvPowerText": "Power", "lvSpeedText": "Speed",
                "lvStaminaText": "Stamina", "debug": "Stage"}]},
            {"name": "DebugButton", "components": [{"type": "Button", "onClick": [
                {"target": "PauseCanvas", "operation": "OnClickDebug"}]}]}]})");
        // The texts are children of "Inventory", so they go along when that object outlives its
        // scene; the button is outside it and does not.
        content.Scene("Entrance", R"({"objects": [
            {"name": "Inventory", "components": [{"type": "InventoryCanvas",
                "coinText": "Inventory/Coin", "premiumText": "Inventory/Premium",
                "ammoText": "Inventory/Ammo", "exLifeText": "Inventory/ExLife",
                "debugText": "Inventory/Stage"}],
             "children": [
                {"name": "Coin", "components": [{"type": "Text"}]},
                {"name": "Premium", "components": [{"type": "Text"}]},
                {"name": "Ammo", "components": [{"type": "Text"}]},
                {"name": "ExLife", "components": [{"type": "Text"}]},
                {"name": "Stage", "components": [{"type": "Text"}]}]},
            {"name": "DebugButton", "components": [{"type": "Button", "onClick": [
                {"target": "Inventory", "operation": "Debug"}]}]}]})");
        // Somewhere to go from the entrance; it has no display of its own.
        content.Scene("MainStage", R"({"objects": [{"name": "Stage"}]})");
    }
    ~CanvasTest() override {
        // The record is let go before the directory that holds its store is removed.
        PlayerData::Forget();
        std::error_code ec;
        // The overload with an error code does not throw when the removal fails, which matters in
        // a destructor.
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Shown(const char* path) const {
        // Splits at the first slash: "Inventory/Coin" looks up "Inventory" in the world and "Coin"
        // among its children. A path without a slash is looked up directly. The object and its
        // Text have to exist, as nothing here checks for null.
        auto slash = std::string_view(path).find('/');
        engine::GameObject* o =
            slash == std::string_view::npos
                ? world.Find(path)
                : world.Find(std::string(path, slash))->FindChild(std::string(path + slash + 1));
        return o->GetComponent<engine::Text>()->GetText();
    }
    static int Global(int id) { return ACUtil::GetGlobalInt(id); }
    void Click(const char* button) const {
        EXPECT_TRUE(world.Find(button)->GetComponent<engine::Button>()->Click());
    }

    std::filesystem::path dir_;
};

TEST_F(CanvasTest, ThePauseScreenShowsTheLevelsAndTheChosenStageEveryFrame) {
    // The values all differ, so two texts bound the wrong way round would show.
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_MAGAZINE, 1);
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_FIRE_POWER, 2);
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_SPEED, 3);
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_STAMINA, 1234);
    ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, 7);
    ASSERT_TRUE(rt.Scenes().LoadNow("Pause"));
    rt.Step();
    EXPECT_EQ(Shown("Magazine"), "Lv.1");
    EXPECT_EQ(Shown("Power"), "Lv.2");
    EXPECT_EQ(Shown("Speed"), "Lv.3");
    EXPECT_EQ(Shown("Stamina"), "Lv.1234") << "no digit groups";
    EXPECT_EQ(Shown("Stage"), "7");

    // Changed with the scene already open, so the new level appears only if the text is written
    // again on the next frame.
    ACUtil::SetGlobalInt(ACUtil::GVAR_LV_SPEED, 4);
    rt.Step();
    EXPECT_EQ(Shown("Speed"), "Lv.4");
}

TEST_F(CanvasTest, ThePauseTestButtonFillsTheInventoryAndOpensEveryStage) {
    // Starting above zero tells adding from setting: 1 + 10 = 11, 2 + 50 = 52 and 3 + 10 = 13.
    // Ammo is left unset to show that the button does not touch it.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM, 1);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN, 2);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE, 3);
    ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, 2);
    ASSERT_TRUE(rt.Scenes().LoadNow("Pause"));
    // No frame is stepped after this, so the globals have to change within the click itself.
    Click("DebugButton");
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_PREMIUM), 11);
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_COIN), 52);
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_EX_LIFE), 13);
    EXPECT_EQ(Global(ACUtil::GVAR_CLEARD_STAGE_NUMBER), 6);
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_AMMO), 0);
}

TEST_F(CanvasTest, TheInventoryGroupsCoinsPremiumAndAmmoInTheDeviceCulture) {
    const struct {
        const char* culture;
        const char* coins;
        const char* premium;
        const char* ammo;
    } table[] = {
        {"en-US", "1,234,567", "999", "20,000"},
        {"ja-JP", "1,234,567", "999", "20,000"},
        {"de-DE", "1.234.567", "999", "20.000"},
    };
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN, 1234567);
    // Too short for a separator, so it reads the same in each culture.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM, 999);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO, 20000);
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE, 12345);
    ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, 3);
    ASSERT_TRUE(rt.Scenes().LoadNow("Entrance"));
    for (const auto& row : table) {
        SCOPED_TRACE(row.culture);
        // Switched while the scene stays open; one step later the texts have to follow, so a
        // culture read only once at load would fail here.
        rt.GetDevice().SetCulture(row.culture);
        rt.Step();
        EXPECT_EQ(Shown("Inventory/Coin"), row.coins);
        EXPECT_EQ(Shown("Inventory/Premium"), row.premium);
        EXPECT_EQ(Shown("Inventory/Ammo"), row.ammo);
        EXPECT_EQ(Shown("Inventory/ExLife"), "12345") << "extra lives are never grouped";
        EXPECT_EQ(Shown("Inventory/Stage"), "3");
    }
}

TEST_F(CanvasTest, TheInventoryLoadsTheRecordAndOutlivesItsScene) {
    ASSERT_TRUE(rt.Scenes().LoadNow("Entrance"));
    // Loading the scene alone does not create the record; the first frame does.
    EXPECT_EQ(PlayerData::instance(), nullptr);
    rt.Step();
    EXPECT_NE(PlayerData::instance(), nullptr) << "loaded when first enabled";

    // Unlike LoadNow, this only asks for the change, which is in effect after the next step.
    rt.Scenes().LoadScene("MainStage");
    rt.Step();
    ASSERT_EQ(rt.Scenes().ActiveSceneName(), "MainStage");
    ASSERT_NE(world.Find("Inventory"), nullptr);
    // The display is now outside the scene that made it, and a new value still has to reach its
    // text.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN, 4321);
    rt.Step();
    EXPECT_EQ(Shown("Inventory/Coin"), "4,321") << "still drawn every frame";
    EXPECT_EQ(world.Find("DebugButton"), nullptr) << "the rest of the scene is gone";

    // Coming back makes a second one; both stay.
    rt.Scenes().LoadScene("Entrance");
    // Each request gets its own step, so the entrance really opens and creates its display before
    // it is left again.
    rt.Step();
    rt.Scenes().LoadScene("MainStage");
    rt.Step();
    EXPECT_EQ(world.FindComponents(InventoryCanvas::StaticType()).size(), 2u);
}

TEST_F(CanvasTest, TheInventoryTestButtonAddsPremiumCoinsAndExtraLives) {
    ASSERT_TRUE(rt.Scenes().LoadNow("Entrance"));
    // Needed for the last check, which reads the record: before the first frame there is none.
    rt.Step();
    Click("DebugButton");
    // The globals start at 0 here, so these are the plain amounts the button adds: 10, 50 and 10.
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_PREMIUM), 10);
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_COIN), 50);
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_EX_LIFE), 10);
    EXPECT_EQ(Global(ACUtil::GVAR_CLEARD_STAGE_NUMBER), 0) << "only the pause button opens stages";
    EXPECT_EQ(PlayerData::instance()->coins, 0) << "the record's coins are separate";
}

}  // namespace
}  // namespace mirewind
