/*
 * Starts rewarded videos through the treasure component and checks that a reward is paid once, and
 * only for a video that earned it. The starting call decides what is paid: the door and a premium,
 * an extra life, or a life to continue with. On the video-ad network the result arrives while
 * frames run. On the ad-request network a worker thread raises the events, the component counts
 * them as pending, and the next frame pays them on the main thread. Those tests therefore call
 * Drain to wait for the worker before they step a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "platform/ads/ShowResult.h"
#include "platform/engine/Device.h"
#include "rewards/TreasureDataCheck.h"
#include "rewards/TreasureFixture.h"
#include "rewards/UserReward.h"

namespace mirewind {
namespace {

using ads::SandboxShowOutcome;
using ads::ShowResult;
using engine::LogLevel;
using engine::SystemLanguage;

// The log line that goes with a paid reward. Tests look for it after a finished video and for its
// absence after a skipped or failed one, so it has to match the logged text exactly.
constexpr const char* kPaidLine = "動画広告のリワード権利獲得";

class TreasureRewardTest : public test::TreasureTest {
  protected:
    // Runs frames until the video-ad network has reported every show.
    void FinishVideos() { rt.Run(3); }
    static bool CanOpenDoor() { return ACUtil::GetLocalBool(ACUtil::ENTRANCE_VAR_CAN_OPEN_DOOR); }
    static int Premium() { return Global(ACUtil::GVAR_INVENTORY_PREMIUM); }
};

// An English device: every rewarded video is shown on the video-ad network.
TEST_F(TreasureRewardTest, AFinishedVideoPaysWhatItsStartNames) {
    Open("Entrance");
    Treasure()->OnVideoAdClick();
    EXPECT_EQ(Treasure()->IsStage(), UserReward::Treasure);
    EXPECT_FALSE(CanOpenDoor()) << "nothing is paid before the video has ended";
    FinishVideos();
    EXPECT_TRUE(CanOpenDoor());
    EXPECT_EQ(Premium(), 1);
    EXPECT_EQ(Hud()->ExtraLife(), 0);
    EXPECT_EQ(video->Shows(), std::vector<std::string>{"rewardedVideo"});
    EXPECT_TRUE(Logged(LogLevel::Info, "Video completed - Offer a reward to the player"));
    EXPECT_TRUE(Logged(LogLevel::Info, kPaidLine));

    // A second start in the same scene replaces what is to be paid. The extra life goes up to 1,
    // while the premium stays at the 1 paid for the first video.
    Treasure()->OnVideoAdBeforeStage();
    EXPECT_EQ(Treasure()->IsStage(), UserReward::ExLife);
    FinishVideos();
    EXPECT_EQ(Hud()->ExtraLife(), 1);
    EXPECT_EQ(Global(ACUtil::GVAR_INCREASED_EX_LIFE), 1);
    EXPECT_EQ(Premium(), 1);
    EXPECT_TRUE(Logged(LogLevel::Info, "on video ad before stage"));
}

TEST_F(TreasureRewardTest, AFinishedContinueVideoGivesALifeBackAndMarksTheStageRewarded) {
    // Set before the scene opens, so that the stage begins with a single life and one hit, from 1
    // to 0, ends the game. The assertions below make sure of that, as the video would otherwise
    // have nothing to give back.
    ACUtil::SetGlobalInt(ACUtil::GVAR_MAX_BASE_LIFE, 1);
    Open("MainStage");
    Hud()->playerDamage();
    ASSERT_EQ(Hud()->Life(), 0);
    ASSERT_TRUE(Hud()->IsGameOver());

    Treasure()->OnVideoAdContinue();
    FinishVideos();
    EXPECT_EQ(Hud()->Life(), 1);
    EXPECT_TRUE(ACUtil::GetLocalBool(ACUtil::STAGE_VAR_REWARDED));
    EXPECT_TRUE(Logged(LogLevel::Info, "on video ad continue"));
    EXPECT_EQ(video->Shows(), std::vector<std::string>{"rewardedVideo"});
}

TEST_F(TreasureRewardTest, AVideoThatIsSkippedOrFailsPaysNothing) {
    struct Case {
        ShowResult result;
        LogLevel level;
        const char* line;
    };
    for (Case c : {Case{ShowResult::Skipped, LogLevel::Warning,
                        "Video was skipped - Do NOT reward the player"},
                   Case{ShowResult::Failed, LogLevel::Error, "Video failed to show"}}) {
        SCOPED_TRACE(c.line);
        Open("Entrance");
        video->SetNextOutcome(c.result);
        log.Clear();
        // Taken before the two starts. They ask for different rewards, so the door, the extra life
        // and the watched globals are all compared afterwards.
        const std::vector<int> before = WatchedGlobals();
        Treasure()->OnVideoAdClick();
        Treasure()->OnVideoAdBeforeStage();
        FinishVideos();
        EXPECT_TRUE(Logged(c.level, c.line));
        EXPECT_FALSE(Logged(LogLevel::Info, kPaidLine));
        EXPECT_FALSE(CanOpenDoor());
        EXPECT_EQ(Hud()->ExtraLife(), 0);
        EXPECT_EQ(WatchedGlobals(), before);
    }
}

TEST_F(TreasureRewardTest, AVideoEndingAfterItsSceneWasLeftPaysNothingAndBreaksNothing) {
    Open("Entrance");
    // The result is due after one second, the scene is left at once, and two seconds are then run.
    // The video thus ends when the component that started it is gone, and a warning takes the
    // place of the payment.
    video->SetDelay(1.0f);
    Treasure()->OnVideoAdClick();
    ASSERT_TRUE(rt.Scenes().LoadNow("Empty"));
    rt.RunSeconds(2.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "after its scene was left"));
    EXPECT_EQ(Premium(), 0);
}

TEST_F(TreasureRewardTest, WithoutALivesComponentReferencedTheTaggedOneIsPaid) {
    Open("Entrance");
    // With the direct reference cleared, the reward has to find the lives component by its tag.
    Treasure()->gameTimeUi = nullptr;
    Treasure()->OnVideoAdBeforeStage();
    FinishVideos();
    EXPECT_EQ(Hud()->ExtraLife(), 1);

    // Now the tagged object goes as well, and a frame is run before the next start. The reference
    // is still null, so nobody is left to pay: the error is logged and the counter keeps the 1
    // from the first video.
    world.Destroy(*world.FindWithTag(GameTimeUI::kTag));
    rt.Step();
    Treasure()->OnVideoAdBeforeStage();
    FinishVideos();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the extra-life reward is not paid"));
    EXPECT_EQ(Global(ACUtil::GVAR_INCREASED_EX_LIFE), 1);
}

TEST_F(TreasureRewardTest, TheReadyChecksStoreWhatTheNetworksHave) {
    Open("Entrance");
    Treasure()->CheckAnyAdsReady();
    EXPECT_TRUE(ACUtil::GetLocalBool(ACUtil::ENTRANCE_VAR_ANY_ADS_READY));
    video->SetReady("rewardedVideo", false);
    // The stored flag changes only when the check is run, so it is run again after the network's
    // state has changed.
    Treasure()->CheckAnyAdsReady();
    EXPECT_FALSE(ACUtil::GetLocalBool(ACUtil::ENTRANCE_VAR_ANY_ADS_READY));

    // The network keeps its state over the change of scene, so the stage starts with no video
    // ready and its flag must first come out false.
    Open("MainStage");
    Treasure()->CheckVideoAdReady();
    EXPECT_FALSE(ACUtil::GetLocalBool(ACUtil::STAGE_VAR_VIDEO_ADS_READY));
    video->SetReady("rewardedVideo", true);
    Treasure()->CheckVideoAdReady();
    EXPECT_TRUE(ACUtil::GetLocalBool(ACUtil::STAGE_VAR_VIDEO_ADS_READY));
}

// A Japanese device whose video-ad network has nothing ready: rewarded videos go to the
// ad-request network, which raises its events on its own worker thread.
class TreasureRequestNetworkTest : public TreasureRewardTest {
  protected:
    // The language is set before the scene opens because the component loads its video as it
    // starts. Manual outcome means that a show ends only through TriggerReward or TriggerClose,
    // and Drain waits until the load is done. A failed ASSERT here leaves this helper only; the
    // calling test runs on.
    void OpenOnRequestNetwork(const char* scene = "Entrance") {
        rt.GetDevice().SetLanguage(SystemLanguage::Japanese);
        Open(scene);
        video->SetReady("rewardedVideo", false);
        request->SetShowOutcome(SandboxShowOutcome::Manual);
        request->Drain();
        ASSERT_TRUE(request->RewardedVideo().IsLoaded()) << "loaded as the component started";
    }
};

TEST_F(TreasureRequestNetworkTest, ThreadedEachRewardedEventIsPaidOnceOnTheMainThread) {
    OpenOnRequestNetwork();
    Treasure()->OnVideoAdClick();
    ASSERT_EQ(request->RewardedVideo().ShowCount(), 1);

    request->TriggerReward();
    // After Drain the event has certainly been raised, so a premium of 0 together with one pending
    // reward shows that the worker only counted it. The next frame turns the pending 1 into a
    // premium of 1.
    request->Drain();
    EXPECT_EQ(Treasure()->PendingRequestNetworkRewards(), 1);
    EXPECT_EQ(Premium(), 0) << "nothing is paid on the network's thread";
    EXPECT_FALSE(CanOpenDoor());

    rt.Step();
    EXPECT_EQ(Premium(), 1);
    EXPECT_TRUE(CanOpenDoor());
    EXPECT_EQ(Treasure()->PendingRequestNetworkRewards(), 0);
    rt.Run(3);
    EXPECT_EQ(Premium(), 1) << "a reward is paid once";

    // Two events before the next frame are two rewards.
    request->TriggerReward();
    // The rewards are counted, not just flagged: with a flag, two events in one frame would pay
    // once and end at 2 instead of 3.
    request->TriggerReward();
    request->Drain();
    rt.Step();
    EXPECT_EQ(Premium(), 3);
}

TEST_F(TreasureRequestNetworkTest, ThreadedRewardsRaisedWhileFramesRunAreAllPaidExactlyOnce) {
    OpenOnRequestNetwork("MainStage");
    ACUtil::SetGlobalInt(ACUtil::GVAR_INCREASED_EX_LIFE, 0);
    Treasure()->OnVideoAdBeforeStage();
    constexpr int kEvents = 200;
    // There is no Drain inside the loop, so an event may arrive before, during or after the frame
    // that follows it. The Drain and the frame after the loop collect the late ones. An update
    // lost between the threads would leave the total below 200.
    for (int i = 0; i < kEvents; ++i) {
        request->TriggerReward();
        rt.Step();
    }
    request->Drain();
    rt.Step();
    EXPECT_EQ(Hud()->ExtraLife(), kEvents);
    EXPECT_EQ(Global(ACUtil::GVAR_INCREASED_EX_LIFE), kEvents);
    EXPECT_EQ(Treasure()->PendingRequestNetworkRewards(), 0);
}

TEST_F(TreasureRequestNetworkTest, ThreadedAClosedVideoIsReloadedWithTheTreasureUnitNextFrame) {
    OpenOnRequestNetwork();
    // Opening the scene has already loaded a video, so the test compares with this count instead
    // of expecting a fixed number.
    const size_t loads = request->Loads().size();
    Treasure()->OnVideoAdClick();
    request->TriggerClose();
    request->Drain();
    EXPECT_TRUE(Logged(LogLevel::Info, "closed"));
    EXPECT_EQ(request->Loads().size(), loads) << "the load is asked for on the main thread";

    rt.Step();
    auto after = request->Loads();
    ASSERT_EQ(after.size(), loads + 1);
    EXPECT_EQ(after.back().adUnitId, kTreasureUnit);
    // The reload is also done by the worker, so it has to be waited for before IsLoaded is asked.
    request->Drain();
    EXPECT_TRUE(request->RewardedVideo().IsLoaded());
    EXPECT_FALSE(CanOpenDoor()) << "a close without a reward pays nothing";
}

TEST_F(TreasureRequestNetworkTest, ThreadedTheComponentListensOnceAndStopsWhenDestroyed) {
    OpenOnRequestNetwork();
    TreasureDataCheck* treasure = Treasure();
    auto& rewarded = request->RewardedVideo();
    // Counted before the first start, so it covers the listeners that are not the treasure's. The
    // same number serves for onAdClosed below, which relies on both events having equally many of
    // them.
    const size_t others = rewarded.onAdRewarded.ListenerCount();
    treasure->OnVideoAdClick();
    request->Drain();
    // Loads a video again between the starts, so that the second start has something to show. A
    // listener added per start would now be there twice and pay 2.
    request->RewardedVideo().LoadAd(ads::AdRequest(), kTreasureUnit);
    request->Drain();
    treasure->OnVideoAdClick();
    EXPECT_EQ(rewarded.onAdRewarded.ListenerCount(), others + 1);
    EXPECT_EQ(rewarded.onAdClosed.ListenerCount(), others + 1);
    request->TriggerReward();
    request->Drain();
    rt.Step();
    EXPECT_EQ(Premium(), 1) << "two starts, one listener: one reward";

    ASSERT_TRUE(rt.Scenes().LoadNow("Empty"));
    rt.Step();
    EXPECT_FALSE(rewarded.onAdRewarded.IsListening(treasure));
    EXPECT_FALSE(rewarded.onAdClosed.IsListening(treasure));
    // Both events are raised once more with the scene gone. The premium must stay at 1, and no
    // listener of the destroyed component may be called.
    request->TriggerReward();
    request->TriggerClose();
    request->Drain();
    rt.Step();
    EXPECT_EQ(Premium(), 1);
}

TEST_F(TreasureRequestNetworkTest, TheContinueVideoAlwaysGoesToTheVideoNetwork) {
    OpenOnRequestNetwork("MainStage");
    const int lives = Hud()->Life();
    Treasure()->OnVideoAdContinue();
    FinishVideos();
    // The request network has a video loaded and the video network has none, yet the continue
    // video is not passed over to it. The show fails and the lives stay as they were.
    EXPECT_EQ(request->RewardedVideo().ShowCount(), 0);
    EXPECT_EQ(video->Shows(), std::vector<std::string>{})
        << "nothing is ready there, so the show fails";
    EXPECT_TRUE(Logged(LogLevel::Error, "Video failed to show"));
    EXPECT_EQ(Hud()->Life(), lives);
}

}  // namespace
}  // namespace mirewind
