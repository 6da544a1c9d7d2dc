/*
 * Tests the treasure lottery from the draw to the reward. A draw from 0 to 99 falls into a prize
 * band; if that prize has stock, one is used up, its effect is added to the globals, and its model
 * and picture are shown, otherwise the lottery draws again. The later tests cover the question of
 * whether a player may draw, which depends on the coins in the stored record. There CanDrawLottery
 * is called first, and Check or the check step then gives the answer.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "rewards/DataCanvas.h"
#include "rewards/TreasureDataCheck.h"
#include "rewards/TreasureFixture.h"

namespace mirewind {
namespace {

using engine::LogLevel;

class TreasureLotteryTest : public test::TreasureTest {
  protected:
    // The treasure and the display have started by the time a test body runs, so tests set stocks
    // and coins on a live scene.
    TreasureLotteryTest() { Open("Entrance"); }

    // Draws once with the given draws queued and answers the prize index shown.
    int DrawWith(const std::vector<int>& draws) {
        QueueDraws(draws);
        Treasure()->DrawLottery();
        EXPECT_EQ(DrawsLeft(), 1u) << "the lottery took more or fewer draws than queued";
        // Removes the sentinel, which would otherwise be the first draw of the next call in the
        // same test.
        rt.GetRandom().ClearQueued();
        return ShownModel();
    }
};

TEST_F(TreasureLotteryTest, EachDrawWinsItsBandsPrizeAndUsesUpOneOfItsStock) {
    struct Case {
        int draw;
        int index;
        int stockId;
        int effectId;
        int gain;
    };
    // Most rows are the edges of bands: 9 is the last magazine draw and 10 the first for fire
    // power, 64 the last coin draw and 65 the first for twenty bullets. Coins and twenty bullets
    // are 15 wide, the others 10. The losing prize uses up stock but has no effect, and its effect
    // id of -1 matches no watched global.
    const Case cases[] = {
        {0, DataCanvas::INDEX_MAGAZINE, ACUtil::GVAR_PRIZE_LV_MAGAZINE, ACUtil::GVAR_LV_MAGAZINE,
         1},
        {9, DataCanvas::INDEX_MAGAZINE, ACUtil::GVAR_PRIZE_LV_MAGAZINE, ACUtil::GVAR_LV_MAGAZINE,
         1},
        {10, DataCanvas::INDEX_FIRE_POWER, ACUtil::GVAR_PRIZE_LV_FIRE_POWER,
         ACUtil::GVAR_LV_FIRE_POWER, 1},
        {19, DataCanvas::INDEX_FIRE_POWER, ACUtil::GVAR_PRIZE_LV_FIRE_POWER,
         ACUtil::GVAR_LV_FIRE_POWER, 1},
        {20, DataCanvas::INDEX_SPEED, ACUtil::GVAR_PRIZE_LV_SPEED, ACUtil::GVAR_LV_SPEED, 1},
        {39, DataCanvas::INDEX_STAMINA, ACUtil::GVAR_PRIZE_LV_STAMINA, ACUtil::GVAR_LV_STAMINA, 1},
        {40, DataCanvas::INDEX_EX_LIFE, ACUtil::GVAR_PRIZE_EX_LIFE, ACUtil::GVAR_INVENTORY_EX_LIFE,
         1},
        {49, DataCanvas::INDEX_EX_LIFE, ACUtil::GVAR_PRIZE_EX_LIFE, ACUtil::GVAR_INVENTORY_EX_LIFE,
         1},
        {50, DataCanvas::INDEX_COIN, ACUtil::GVAR_PRIZE_COIN, ACUtil::GVAR_INVENTORY_COIN, 10},
        {64, DataCanvas::INDEX_COIN, ACUtil::GVAR_PRIZE_COIN, ACUtil::GVAR_INVENTORY_COIN, 10},
        {65, DataCanvas::INDEX_AMMO20, ACUtil::GVAR_PRIZE_AMMO20, ACUtil::GVAR_INVENTORY_AMMO, 20},
        {79, DataCanvas::INDEX_AMMO20, ACUtil::GVAR_PRIZE_AMMO20, ACUtil::GVAR_INVENTORY_AMMO, 20},
        {80, DataCanvas::INDEX_AMMO50, ACUtil::GVAR_PRIZE_AMMO50, ACUtil::GVAR_INVENTORY_AMMO, 50},
        {89, DataCanvas::INDEX_AMMO50, ACUtil::GVAR_PRIZE_AMMO50, ACUtil::GVAR_INVENTORY_AMMO, 50},
        {90, DataCanvas::INDEX_LOSE, ACUtil::GVAR_PRIZE_LOSE, -1, 0},
        {99, DataCanvas::INDEX_LOSE, ACUtil::GVAR_PRIZE_LOSE, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("D = " + std::to_string(c.draw));
        // Refilled for each case, so the winning stock is expected at 4 whatever was drawn before.
        SetAllStocks(5);
        log.Clear();
        // Taken after the refill, so the refill does not count as a change. Rewards add up over
        // the cases, which is why gains are compared with this snapshot and not with 0.
        std::vector<int> before = WatchedGlobals();

        EXPECT_EQ(DrawWith({c.draw}), c.index);
        EXPECT_EQ(ShownPicture(), c.index);
        EXPECT_TRUE(Logged(LogLevel::Info, "i:" + std::to_string(c.draw)));
        EXPECT_EQ(Global(c.stockId), 4);

        // Nothing but the band's stock and its effect moves.
        std::vector<int> expected = before;
        for (size_t i = 0; i < std::size(kWatchedIds); ++i) {
            if (kWatchedIds[i] == c.stockId)
                expected[i] -= 1;
            if (kWatchedIds[i] == c.effectId)
                expected[i] += c.gain;
        }
        EXPECT_EQ(WatchedGlobals(), expected);
    }
}

TEST_F(TreasureLotteryTest, AnEmptyStockDrawsAgainUntilABandWithStockIsHit) {
    SetAllStocks(3);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PRIZE_COIN, 0);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PRIZE_AMMO50, -1);

    // 55 and 64 hit the empty coin band and 85 the fifty bullets at -1, so those three are
    // skipped. 10 hits fire power, whose stock goes from 3 to 2.
    EXPECT_EQ(DrawWith({55, 85, 64, 10}), DataCanvas::INDEX_FIRE_POWER);
    for (const char* line : {"i:55", "i:85", "i:64", "i:10"})
        EXPECT_TRUE(Logged(LogLevel::Info, line)) << line;
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_COIN), 0);
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_AMMO), 0);
    EXPECT_EQ(Global(ACUtil::GVAR_PRIZE_COIN), 0) << "an empty stock is never taken below 0";
    EXPECT_EQ(Global(ACUtil::GVAR_PRIZE_AMMO50), -1);
    EXPECT_EQ(Global(ACUtil::GVAR_PRIZE_LV_FIRE_POWER), 2);
    EXPECT_EQ(Global(ACUtil::GVAR_LV_FIRE_POWER), 1);
}

TEST_F(TreasureLotteryTest, AnEmptyStockPassesItsShareToTheOtherBandsByWidth) {
    // Far more than the 17,000 draws can use, so no other stock runs out and shifts the shares
    // midway.
    SetAllStocks(1'000'000);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PRIZE_COIN, 0);
    // A fixed seed makes the run repeatable. No draws are queued here, so the numbers come from
    // the generator.
    rt.GetRandom().Seed(20261223);
    constexpr int kDraws = 17'000;
    std::map<int, int> won;
    for (int i = 0; i < kDraws; ++i) {
        Treasure()->DrawLottery();
        // Counting the shown model also checks that the previous prize was hidden, since two
        // visible models would be counted under -2.
        ++won[ShownModel()];
    }
    EXPECT_EQ(won.count(DataCanvas::INDEX_COIN), 0u);
    EXPECT_EQ(won.count(-1), 0u) << "every draw shows exactly one prize";
    // 85 of the 100 draws still have stock: a 10-wide band gets 10/85 of the prizes, the
    // 15-wide twenty bullets 15/85.
    for (auto [index, width] : std::map<int, int>{{DataCanvas::INDEX_MAGAZINE, 10},
                                                  {DataCanvas::INDEX_FIRE_POWER, 10},
                                                  {DataCanvas::INDEX_SPEED, 10},
                                                  {DataCanvas::INDEX_STAMINA, 10},
                                                  {DataCanvas::INDEX_EX_LIFE, 10},
                                                  {DataCanvas::INDEX_AMMO20, 15},
                                                  {DataCanvas::INDEX_AMMO50, 10},
                                                  {DataCanvas::INDEX_LOSE, 10}}) {
        SCOPED_TRACE("prize " + std::to_string(index));
        const double share = static_cast<double>(won[index]) / kDraws;
        // 17,000 wins over 85 stocked draws is 200 per unit of width, so a 10-wide band expects
        // about 2,000 wins. The tolerance is over four standard deviations of such a share.
        EXPECT_NEAR(share, width / 85.0, 0.012);
    }
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_COIN), 0);
}

TEST_F(TreasureLotteryTest, WithEveryStockEmptyTheDrawStopsWithoutAPrizeAndWarns) {
    SetAllStocks(0);
    // A negative stock has to count as empty as well; treating it as available would let the
    // losing prize win.
    ACUtil::SetGlobalInt(ACUtil::GVAR_PRIZE_LOSE, -3);
    const std::vector<int> before = WatchedGlobals();
    // Queues the sentinel alone. The lottery must notice the empty stocks before drawing, as
    // redrawing could not end.
    QueueDraws({});

    Treasure()->DrawLottery();

    EXPECT_EQ(DrawsLeft(), 1u) << "nothing was drawn";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "every prize stock is empty"));
    EXPECT_EQ(WatchedGlobals(), before);
    EXPECT_EQ(ShownModel(), -1);
    EXPECT_EQ(ShownPicture(), -1);
    EXPECT_FALSE(PanelShown());
}

TEST_F(TreasureLotteryTest, TheLastStockLeftWinsEveryDraw) {
    SetAllStocks(0);
    ACUtil::SetGlobalInt(ACUtil::GVAR_PRIZE_AMMO20, 2);
    // 0, 99 and 50 fall in the magazine, losing and coin bands, which are empty, and 79 is the
    // last draw for twenty bullets. In the next call 12 is skipped and 65 wins, so two wins of 20
    // make the 40 bullets below.
    EXPECT_EQ(DrawWith({0, 99, 50, 79}), DataCanvas::INDEX_AMMO20);
    EXPECT_EQ(DrawWith({12, 65}), DataCanvas::INDEX_AMMO20);
    EXPECT_EQ(Global(ACUtil::GVAR_INVENTORY_AMMO), 40);
    // Both stocked prizes are gone now, so this call must end like one with empty stocks.
    QueueDraws({});
    Treasure()->DrawLottery();
    EXPECT_EQ(DrawsLeft(), 1u) << "the stock is used up: nothing more is drawn";
    EXPECT_EQ(Global(ACUtil::GVAR_PRIZE_AMMO20), 0);
}

TEST_F(TreasureLotteryTest, AWinShowsOneModelOnePictureThePanelAndPlaysItsSound) {
    SetAllStocks(1);
    // 70 wins twenty bullets and 25 wins speed. The second win has to hide the first model and
    // picture, while the first sound stays at a single play.
    DrawWith({70});
    DrawWith({25});
    EXPECT_EQ(ShownModel(), DataCanvas::INDEX_SPEED);
    EXPECT_EQ(ShownPicture(), DataCanvas::INDEX_SPEED);
    EXPECT_TRUE(PanelShown());
    ASSERT_EQ(Sound(DataCanvas::INDEX_SPEED).Plays().size(), 1u);
    EXPECT_EQ(Sound(DataCanvas::INDEX_SPEED).Plays()[0].clip, "Fanfare");
    EXPECT_EQ(Sound(DataCanvas::INDEX_AMMO20).Plays().size(), 1u);
}

TEST_F(TreasureLotteryTest, APrizeIndexOutsideTheTableIsAnErrorAndShowsNothing) {
    // One below the range, the first index past it, and one far outside.
    for (int index : {-1, DataCanvas::kPrizeCount, 1000}) {
        SCOPED_TRACE(index);
        log.Clear();
        Treasure()->SetPrize(index);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "no prize " + std::to_string(index)));
        EXPECT_EQ(ShownModel(), -1);
        EXPECT_EQ(ShownPicture(), -1);
    }
    log.Clear();
    // Three models stay while the display keeps its nine pictures, so prize 8 lacks a model but
    // still has a picture.
    Treasure()->prizeModels.resize(3);
    Treasure()->SetPrize(DataCanvas::INDEX_STAMINA);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no prize model for prize 8"));
    EXPECT_EQ(ShownPicture(), DataCanvas::INDEX_STAMINA) << "the display still shows the win";
}

TEST_F(TreasureLotteryTest, TheCheckStepBranchesOnWhetherTheRecordHoldsAHundredCoins) {
    struct Case {
        int coins;
        const char* branch;
    };
    // 99 and 100 sit on either side of the price, which is inclusive: exactly 100 coins are
    // enough.
    for (Case c : {Case{99, "no"}, Case{100, "yes"}, Case{5000, "yes"}, Case{0, "no"}}) {
        SCOPED_TRACE(c.coins);
        PlayerData::Create().coins = c.coins;
        ASSERT_TRUE(PlayerData::instance()->Save());
        test::DoorTestRecord::Journal().clear();
        log.Clear();
        Treasure()->CanDrawLottery();
        EXPECT_EQ(Treasure()->Check(), c.coins >= 100);
        Play("IfTreasure");
        rt.Step();
        EXPECT_EQ(test::DoorTestRecord::Journal(), std::vector<std::string>{c.branch});
        // The logged condition tells whether the step's target is missing, not how the check came
        // out, so it reads False for the "yes" cases too.
        EXPECT_TRUE(Logged(LogLevel::Info, "check condition:False"));
        EXPECT_TRUE(Logged(LogLevel::Info, "check"));
    }
}

TEST_F(TreasureLotteryTest, TheCheckStepTakesTheFalseOutputWithoutATreasureComponent) {
    // 500 coins would be enough for a draw, so a "no" below comes from the target and not from the
    // coins.
    PlayerData::Create().coins = 500;
    ASSERT_TRUE(PlayerData::instance()->Save());
    Treasure()->CanDrawLottery();
    for (const char* cutscene : {"IfNothing", "IfHud"}) {
        SCOPED_TRACE(cutscene);
        test::DoorTestRecord::Journal().clear();
        log.Clear();
        Play(cutscene);
        rt.Step();
        EXPECT_EQ(test::DoorTestRecord::Journal(), std::vector<std::string>{"no"});
    }
    EXPECT_TRUE(Logged(LogLevel::Info, "check condition:False")) << "Hud is there";
    // The loop clears the log per cutscene, so what remained was from IfHud. IfNothing runs again
    // to show the other value, True for a step without a target.
    log.Clear();
    Play("IfNothing");
    rt.Step();
    EXPECT_TRUE(Logged(LogLevel::Info, "check condition:True"));
}

TEST_F(TreasureLotteryTest, TheLotteryReadsTheStoredCoinsNotTheUnsavedOnesInMemory) {
    struct Case {
        int stored;
        int inMemory;
    };
    // In both cases the two amounts lie on opposite sides of 100, so using the wrong one would
    // flip the answer: 50 stored refuses despite 500 in memory, and 150 stored allows despite 20.
    for (Case c : {Case{50, 500}, Case{150, 20}}) {
        SCOPED_TRACE(c.stored);
        PlayerData::Create().coins = c.stored;
        ASSERT_TRUE(PlayerData::instance()->Save());
        PlayerData::instance()->coins = c.inMemory;
        Treasure()->CanDrawLottery();
        EXPECT_EQ(Treasure()->Check(), c.stored >= 100);
        EXPECT_EQ(PlayerData::instance()->coins, c.stored) << "the record was reloaded";
    }
}

TEST_F(TreasureLotteryTest, CanDrawLotteryLoadsTheStoredRecordWhenNoneIsLoaded) {
    PlayerData::Create().coins = 150;
    ASSERT_TRUE(PlayerData::instance()->Save());
    // Clears the record in memory while the 150 saved coins stay in the store, so CanDrawLottery
    // has to load it itself.
    PlayerData::Forget();
    Treasure()->CanDrawLottery();
    EXPECT_TRUE(Treasure()->Check());
    ASSERT_NE(PlayerData::instance(), nullptr);
}

}  // namespace
}  // namespace mirewind
