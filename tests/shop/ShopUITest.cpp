/*
 * Drives the shop screen as a whole: the first frame after loading, the balance counters, the
 * rewarded video, switching between lists and leaving the scene. Work is requested through a
 * ShopUI call and mostly takes effect when frames run, so the tests step the runtime between a
 * request and its check. The record and the store are separate: Record() shows the live balances,
 * while Reloaded() shows what was really saved. Tests that loop over cases drop the runtime and
 * the record after each one, so that the next case starts its own.
 */
#include "shop/ShopUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shop/ShopFixture.h"

namespace mirewind::test {
namespace {

using ads::ShowResult;
using engine::LogLevel;

TEST_F(ShopTest, StartMakesANewSaveOpensTheItemsAndLocksTheCheat) {
    Start();
    rt->Step();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "NewSave"));
    EXPECT_TRUE(Object("Lists/Items").ActiveSelf());
    EXPECT_FALSE(Object("Lists/Characters").ActiveSelf());
    EXPECT_FALSE(Object("Header/Cheat").GetComponent<engine::Button>()->Interactable());
    EXPECT_EQ(CounterText("Coins"), "0");
    // A new save starts with 50 premium but no coins.
    EXPECT_EQ(CounterText("Premium"), "50");
}

TEST_F(ShopTest, CountersGroupDigitsInTheDeviceCulture) {
    struct Case {
        const char* culture;
        int coins;
        int premium;
        const char* coinText;
        const char* premiumText;
    };
    const Case table[] = {
        {"en-US", 20000, 50, "20,000", "50"},
        {"en-US", 1234567, 1000, "1,234,567", "1,000"},
        {"de-DE", 20000, 999, "20.000", "999"},
        {"en-US", -1500, 0, "-1,500", "0"},
    };
    Start();
    rt->Step();
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(c.culture) + " " + std::to_string(c.coins));
        rt->GetDevice().SetCulture(c.culture);
        Record().coins = c.coins;
        Record().premium = c.premium;
        // The counters are redrawn by the frame, so a changed balance or culture shows only after
        // this step.
        rt->Step();
        EXPECT_EQ(CounterText("Coins"), c.coinText);
        EXPECT_EQ(CounterText("Premium"), c.premiumText);
    }
}

TEST_F(ShopTest, FinishedVideoPaysAndSavesButLeavesDisabledButtonsDisabled) {
    StartWith(700, 50);
    ASSERT_FALSE(Row("Items", "Speed Up").buyButton->Interactable());

    Ui().ShowRewardedAd();
    EXPECT_EQ(Ads().Shows(), std::vector<std::string>{"rewardedVideo"});
    EXPECT_EQ(Record().coins, 700) << "paid when the result comes, not at the show";
    // The result arrives with this frame and pays 100, taking 700 to 800. That would cover the 750
    // for Speed Up, but its button was disabled when the list was built.
    rt->Step();

    EXPECT_TRUE(log.Contains(LogLevel::Info, "The ad was successfully shown."));
    EXPECT_EQ(Record().coins, 800);
    EXPECT_EQ(CounterText("Coins"), "800");
    EXPECT_FALSE(Row("Items", "Speed Up").buyButton->Interactable())
        << "the open list is not rebuilt by a reward";
    EXPECT_EQ(Reloaded().coins, 800) << "the reward is saved";
}

TEST_F(ShopTest, FailedOrSkippedVideoPaysNothing) {
    struct Case {
        ShowResult result;
        LogLevel level;
        const char* line;
    };
    const Case table[] = {
        {ShowResult::Failed, LogLevel::Error, "The ad failed to be shown."},
        {ShowResult::Skipped, LogLevel::Info, "The ad was skipped before reaching the end."},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.line);
        StartWith(700, 50);
        Ads().SetNextOutcome(c.result);
        log.Clear();
        Ui().ShowRewardedAd();
        // More frames than the result needs, so a late payment would be caught too.
        rt->Run(3);
        EXPECT_TRUE(log.Contains(c.level, c.line));
        EXPECT_FALSE(log.Contains("The ad was successfully shown."));
        EXPECT_EQ(Record().coins, 700);
        // Makes the live record differ from the store, so the 700 read next can only have come
        // from what was stored before the video.
        Record().coins = 0;
        EXPECT_EQ(Reloaded().coins, 700) << "nothing was saved";
        rt.reset();
        PlayerData::Forget();
    }
}

TEST_F(ShopTest, VideoIsOnlyShownWhenThePlacementIsReady) {
    Start();
    rt->Step();
    Ads().SetReady("rewardedVideo", false);
    // Another placement is ready, so the test fails if readiness is asked of any placement instead
    // of the one to be shown.
    Ads().SetReady("rewardedGameover", true);
    Ui().ShowRewardedAd();
    rt->Run(2);
    EXPECT_TRUE(Ads().Shows().empty());
    EXPECT_EQ(Record().coins, 0);
}

TEST_F(ShopTest, VideoEndingAfterTheShopIsGoneStillPaysThePlayer) {
    Start();
    rt->Step();
    // The delay keeps the video running while the scene changes. The result then arrives when the
    // ShopUI that asked for it is gone, so paying and saving must not depend on that component.
    Ads().SetDelay(1.0f);
    Ui().ShowRewardedAd();
    Ui().LoadScene("Elsewhere");
    rt->Step();
    ASSERT_EQ(rt->Scenes().ActiveSceneName(), "Elsewhere");
    rt->RunSeconds(1.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "The ad was successfully shown."));
    // The new save had no coins, so the stored balance is exactly one reward.
    EXPECT_EQ(Reloaded().coins, ShopUI::k_AdRewardCoins);
}

TEST_F(ShopTest, OpeningAListClosesTheOpenOne) {
    StartWith(6000, 50);
    Ui().OpenCharacterList();
    EXPECT_FALSE(Object("Lists/Items").ActiveSelf());
    EXPECT_TRUE(Object("Lists/Characters").ActiveSelf());

    // The closed list has dropped its callbacks: its rows no longer follow the record.
    ShopItemListItem& magnet = Row("Items", "Speed Up");
    // Changed while the item list is closed. If the list still had its callbacks, Refresh would
    // put 4 into the old row.
    Record().consumables[runner::ConsumableType::COIN_MAG] = 4;
    Items().Refresh();
    EXPECT_EQ(magnet.countText->GetText(), "0");

    log.Clear();
    Ui().OpenThemeList();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no theme list"));
    EXPECT_TRUE(Object("Lists/Characters").ActiveSelf()) << "a missing list leaves the open one";

    Ui().OpenItemList();
    rt->Step();
    EXPECT_FALSE(Object("Lists/Characters").ActiveSelf());
    // Looked up again instead of using magnet, because reopening replaced the rows. The new row
    // reads its count of 4 from the record.
    EXPECT_EQ(Row("Items", "Speed Up").countText->GetText(), "4");
}

TEST_F(ShopTest, ClosingRunsTheActionListAndLoadSceneReplacesTheShop) {
    for (const bool viaActionList : {true, false}) {
        SCOPED_TRACE(viaActionList ? "CloseScene" : "LoadScene");
        Start();
        rt->Step();
        if (viaActionList)
            Ui().CloseScene();
        else
            Ui().LoadScene("Elsewhere");
        // The action list changes scene through the scene changer, which loads over frames.
        EXPECT_TRUE(
            rt->RunUntil([&] { return rt->Scenes().ActiveSceneName() == "Elsewhere"; }, 30));
        // The runtime goes before the record, in the same order as in the fixture's destructor.
        rt.reset();
        PlayerData::Forget();
    }
}

TEST_F(ShopTest, OperationsAnswerToTheirNames) {
    Start();
    rt->Step();
    engine::GameObject& canvas = *rt->GetWorld().Find("Canvas");
    for (const char* name : {"OpenItemList", "OpenCharacterList", "OpenThemeList",
                             "OpenAccessoriesList", "CloseScene", "CheatCoin", "ShowRewardedAd"})
        EXPECT_TRUE(canvas.SendMessage(name)) << name;
    EXPECT_TRUE(canvas.SendMessage("LoadScene", std::string("Elsewhere")));
    // The video was requested as well, but no frame has run since, so its reward cannot be in yet
    // and the 0 speaks for the cheat.
    EXPECT_EQ(Record().coins, 0) << "the cheat pays nothing";
}

}  // namespace
}  // namespace mirewind::test
