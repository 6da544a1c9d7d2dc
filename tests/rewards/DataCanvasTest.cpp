/*
 * Exercises the prize display on the fixture's small "Entrance" scene, which the constructor opens
 * before a test body runs. The tests follow the display across scene loads, through bad picture
 * indices, and through a debug grant of coins. The progress record is shared static state with a
 * stored copy behind it, so the tests save, change and forget it in a set order to tell stored
 * values from values in memory.
 */
#include "rewards/DataCanvas.h"

#include <gtest/gtest.h>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "rewards/TreasureFixture.h"

namespace mirewind {
namespace {

using engine::LogLevel;

class DataCanvasTest : public test::TreasureTest {
  protected:
    DataCanvasTest() { Open("Entrance"); }
};

TEST_F(DataCanvasTest, TheDisplaySurvivesSceneChangesAndTheTreasureFindsItThroughItsMenu) {
    DataCanvas* display = Display();
    EXPECT_EQ(Treasure()->GetDataCanvas(), display);
    // "Empty" declares no PrizePrefab of its own, so the one found afterwards can only be the
    // display carried over from the entrance.
    ASSERT_TRUE(rt.Scenes().LoadNow("Empty"));
    rt.Step();
    ASSERT_NE(world.Find("PrizePrefab"), nullptr);
    EXPECT_EQ(world.Find("PrizePrefab")->GetComponent<DataCanvas>(), display);
    display->SetPrize(DataCanvas::INDEX_COIN);
    EXPECT_EQ(ShownPicture(), DataCanvas::INDEX_COIN);
}

TEST_F(DataCanvasTest, ADisplayThatStartsReloadsTheRecordDroppingUnsavedCoins) {
    PlayerData::Create().coins = 40;
    ASSERT_TRUE(PlayerData::instance()->Save());
    // The store holds 40 and memory 900, so the final 40 proves a reload.
    PlayerData::instance()->coins = 900;
    // A second entrance brings a second display, which starts in the scene's first frame.
    ASSERT_TRUE(rt.Scenes().LoadNow("Entrance"));
    rt.Step();
    EXPECT_EQ(PlayerData::instance()->coins, 40);
}

TEST_F(DataCanvasTest, AMissingPictureOrABadIndexIsAnErrorAndShowsNothing) {
    // With four pictures left, 4 and 8 are real prize indices without a picture, while -1 and 9
    // lie outside the nine prizes.
    Display()->prizes.resize(4);
    for (int index : {-1, 4, 8, 9}) {
        SCOPED_TRACE(index);
        log.Clear();
        Display()->SetPrize(index);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_EQ(ShownPicture(), -1);
        EXPECT_FALSE(PanelShown());
    }
}

TEST_F(DataCanvasTest, TheDebugGrantSavesCoinsOnTheRecordAndRaisesTheVariables) {
    ASSERT_NE(PlayerData::instance(), nullptr) << "the display loads the record as it starts";
    PlayerData::instance()->coins = 5;
    Display()->Debug();
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM), 10);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 50);
    // Dropping the record in memory makes Create read the store: 5 coins plus the granted 1000
    // give 1005.
    PlayerData::Forget();
    EXPECT_EQ(PlayerData::Create().coins, 1005) << "the grant was saved";
}

TEST_F(DataCanvasTest, WithoutAPrizeMenuTheTreasureDrawsButShowsOnlyItsModel) {
    content.Scene("Bare", R"({"objects": [
        {"name": "Models", "children": [{"name": "Prize0", "active": false}]},
        {"name": "Treasure", "components": [{"type": "TreasureDataCheck",
            "prizeModels": ["Models/Prize0"]}]}]})");
    // The display outlives scene loads, so it has to go before "Bare" opens or the treasure would
    // still find it.
    world.Destroy(*world.Find("PrizePrefab"));
    rt.Step();
    ASSERT_TRUE(rt.Scenes().LoadNow("Bare"));
    rt.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no prize display"));
    SetAllStocks(0);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PRIZE_LOSE, 1);
    // 95 lies in the losing band, 90 to 99, whose prize has index 0, the one model this scene
    // provides.
    QueueDraws({95});
    Treasure()->DrawLottery();
    EXPECT_TRUE(world.Find("Models")->FindChild("Prize0")->ActiveSelf());
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_PRIZE_LOSE), 0);
}

}  // namespace
}  // namespace mirewind
