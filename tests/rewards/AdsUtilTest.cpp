#include "rewards/AdsUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "platform/ads/RequestAds.h"
#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/ads/SandboxVideoAdNetwork.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/EngineFixture.h"

namespace mirewind {
namespace {

using engine::LogLevel;
using engine::SystemLanguage;

// The game's own settings file, so that the identifiers the ad service uses are the shipped
// ones.
engine::Settings ShippedSettings() {
    engine::Settings settings;
    // EXPECT and not ASSERT, since ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_TRUE(settings.Load(std::string(MIREWIND_SOURCE_DIR) + "/config/settings.json"));
    return settings;
}

class AdsUtilTest : public ::testing::Test {
  protected:
    // Sets the language before the ad services are fetched, so they are asked for on the device
    // under test. The ASSERTs leave this function only, not the test that called it.
    void Start(SystemLanguage language) {
        // The new runtime is built before the assignment destroys an old one, so a test that
        // starts a second time resets `rt` first to keep the two from overlapping.
        rt = std::make_unique<engine::Runtime>(settings);
        rt->GetDevice().SetLanguage(language);
        video = rt->Service<ads::VideoAds>().Sandbox();
        request = rt->Service<ads::RequestAds>().Sandbox();
        ASSERT_NE(video, nullptr);
        ASSERT_NE(request, nullptr);
    }
    std::string Setting(const char* key) const { return settings.GetString(key); }
    // Compares whole lines, where log.Contains accepts a part. That matters here because "rewarded
    // video loaded" also occurs inside longer lines.
    int CountLines(std::string_view text) const {
        int n = 0;
        for (const auto& line : log.Lines())
            n += line.text == text;
        return n;
    }

    // Before the run, so that the network's thread is stopped before the capture goes.
    engine::LogCapture log;
    // A member of its own, so that a test can change values before `Start` hands them to the
    // runtime.
    engine::Settings settings = ShippedSettings();
    std::unique_ptr<engine::Runtime> rt;
    // Borrowed from the services of `rt`, as is `request`; both must be fetched again after `rt`
    // is replaced, which `Start` does.
    ads::SandboxVideoAdNetwork* video = nullptr;
    ads::SandboxAdRequestNetwork* request = nullptr;
};

TEST_F(AdsUtilTest, OnlyJapaneseAndChineseDevicesUseTheAdRequestNetwork) {
    struct Case {
        SystemLanguage language;
        bool notGdpr;
    };
    // Chinese counts with and without a script named, and an unknown language falls on the side
    // that does not use the ad-request network.
    for (Case c : {Case{SystemLanguage::Japanese, true}, Case{SystemLanguage::Chinese, true},
                   Case{SystemLanguage::ChineseSimplified, true},
                   Case{SystemLanguage::ChineseTraditional, true},
                   Case{SystemLanguage::English, false}, Case{SystemLanguage::Korean, false},
                   Case{SystemLanguage::German, false}, Case{SystemLanguage::Unknown, false}}) {
        SCOPED_TRACE(engine::Device::LanguageName(c.language));
        rt.reset();
        Start(c.language);
        EXPECT_EQ(AdsUtil::IsNotGDPR(), c.notGdpr);
    }
}

TEST_F(AdsUtilTest, ThreadedAnEnglishDeviceStartsOnlyTheVideoNetworkAndNeverAsksForAds) {
    Start(SystemLanguage::English);
    AdsUtil::Initialize();
    AdsUtil::RequestInterstitial();
    AdsUtil::RequestRewardedVideoGameOver();
    // Drained before checking that nothing was asked for, so a request still under way could not
    // be missed.
    request->Drain();

    EXPECT_EQ(video->GameId(), Setting("ads.gameId"));
    EXPECT_FALSE(video->TestMode());
    EXPECT_FALSE(request->IsInitialized());
    EXPECT_TRUE(request->Loads().empty());
    EXPECT_TRUE(request->Interstitials().empty());
    EXPECT_FALSE(AdsUtil::IsInterstitialLoaded());
}

TEST_F(AdsUtilTest, AnUnsupportedVideoNetworkIsNotStarted) {
    // Keeps the runtime from starting the network by itself, so that `Initialize`, called once
    // support is off, is what the test judges.
    settings.Set("ads.video.initializeOnStart", false);
    Start(SystemLanguage::English);
    video->SetSupported(false);
    AdsUtil::Initialize();
    EXPECT_FALSE(video->IsInitialized());
    EXPECT_EQ(video->GameId(), "");
}

TEST_F(AdsUtilTest, ThreadedASimplifiedChineseDeviceStartsBothAndLoadsTheTreasureVideo) {
    Start(SystemLanguage::ChineseSimplified);
    AdsUtil::Initialize();
    request->Drain();

    EXPECT_EQ(video->GameId(), Setting("ads.gameId"));
    EXPECT_EQ(request->ApplicationId(), Setting("ads.applicationId"));
    auto loads = request->Loads();
    // `Initialize` asks for the treasure video on its own; the test requests nothing else.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].adUnitId, Setting("ads.units.treasureVideo"));
    EXPECT_FALSE(loads[0].interstitial);
    EXPECT_TRUE(request->RewardedVideo().IsLoaded());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "rewarded video loaded"))
        << "the listener is in place before the first load can report";
}

TEST_F(AdsUtilTest, TheAdRequestCarriesTheShippedTestDevicesKeywordTagAndExtra) {
    Start(SystemLanguage::Japanese);
    const ads::AdRequest r = AdsUtil::CreateAdRequest();
    ASSERT_EQ(r.TestDevices().size(), 24u);
    EXPECT_EQ(r.TestDevices()[0], "SIMULATOR");
    EXPECT_EQ(r.TestDevices(), settings.GetStrings("ads.testDevices"));
    // Starts at 1 because entry 0 is "SIMULATOR", which is not a 32-digit hexadecimal identifier
    // like the others.
    for (size_t i = 1; i < r.TestDevices().size(); ++i) {
        EXPECT_EQ(r.TestDevices()[i].size(), 32u);
        EXPECT_EQ(r.TestDevices()[i].find_first_not_of("0123456789ABCDEFabcdef"),
                  std::string::npos);
    }
    EXPECT_EQ(r.Keywords(), std::vector<std::string>{"game"});
    EXPECT_EQ(r.ChildDirectedTreatment(), false);
    ASSERT_EQ(r.Extras().size(), 1u);
    EXPECT_EQ(r.Extra("color_bg"), "9B30FF");
}

TEST_F(AdsUtilTest, ABadTestDeviceIsSkippedWithAWarningAndMissingIdentifiersAreErrors) {
    // Two good entries and two bad ones: "1234" is too short and 7 is not a string. The good ones
    // keep their order.
    settings.Set("ads.testDevices", nlohmann::json::array({"SIMULATOR", "1234", 7,
                                                           "0123456789ABCDEF0123456789ABCDEF"}));
    settings.Set("ads.applicationId", "");
    Start(SystemLanguage::Japanese);
    EXPECT_EQ(AdsUtil::CreateAdRequest().TestDevices(),
              (std::vector<std::string>{"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"}));
    // One warning for each bad entry.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);

    // Without an application identifier the network stays unstarted, yet the load is still asked
    // for, and its failure reaches the log through the listener.
    AdsUtil::Initialize();
    request->Drain();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ads.applicationId"));
    EXPECT_FALSE(request->IsInitialized());
    EXPECT_TRUE(
        log.Contains(LogLevel::Info, "rewarded video failed to load: the network is not started"));
}

TEST_F(AdsUtilTest, ThreadedStartingOncePerSceneKeepsOneListenerPerEvent) {
    Start(SystemLanguage::Japanese);
    AdsUtil::Initialize();
    request->Drain();
    // Stands for the next scene's start: it loads again but must not add listeners.
    AdsUtil::Initialize();
    request->Drain();
    EXPECT_EQ(request->RewardedVideo().onAdLoaded.ListenerCount(), 1u);
    EXPECT_EQ(request->RewardedVideo().onAdFailedToLoad.ListenerCount(), 1u);
    // Two starts make two loads and so two lines. Had the second start added another listener, the
    // second load would be logged twice, three lines in all.
    EXPECT_EQ(CountLines("rewarded video loaded"), 2) << "one line per load, not per start";
}

TEST_F(AdsUtilTest, ThreadedTheGameOverVideoReplacesTheTreasureVideo) {
    Start(SystemLanguage::Japanese);
    AdsUtil::Initialize();
    // Follows `Initialize` without a drain between them, so the order of the loads is the order of
    // the calls: treasure first, then game over. The shared video ends up with the later unit.
    AdsUtil::RequestRewardedVideoGameOver();
    request->Drain();
    auto loads = request->Loads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].adUnitId, Setting("ads.units.gameOverVideo"));
    EXPECT_EQ(request->RewardedVideo().AdUnitId(), Setting("ads.units.gameOverVideo"));
    EXPECT_EQ(loads[1].request.Extra("color_bg"), "9B30FF");
}

TEST_F(AdsUtilTest, ThreadedAFailedRewardedLoadIsLoggedWithTheNetworksMessage) {
    Start(SystemLanguage::Chinese);
    // Set before `Initialize`, because that call already makes the load that has to fail.
    request->SetFill(false);
    request->SetFailureMessage("No fill");
    AdsUtil::Initialize();
    request->Drain();
    // A load without fill is an ordinary answer of the network, not a fault of the game.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "rewarded video failed to load: No fill"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_FALSE(request->RewardedVideo().IsLoaded());
}

TEST_F(AdsUtilTest, ThreadedAnyAdsReadyAsksTheVideoNetworkFirstThenTheSharedVideo) {
    Start(SystemLanguage::Japanese);
    // With this placement off and no load made yet, neither network has anything to show.
    video->SetReady("rewardedVideo", false);
    EXPECT_FALSE(AdsUtil::AnyAdsReady());

    AdsUtil::Initialize();
    request->Drain();
    EXPECT_TRUE(AdsUtil::AnyAdsReady()) << "only the ad-request network's video is loaded";

    rt.reset();
    Start(SystemLanguage::English);
    // `Initialize` is not called for this runtime, so no rewarded video was requested and the
    // answer rests on the video network.
    EXPECT_TRUE(AdsUtil::AnyAdsReady()) << "only the video network is ready";
}

TEST_F(AdsUtilTest, ThreadedUseRequestNetworkFollowsReadinessAndTheCoinToss) {
    struct Case {
        const char* name;
        bool videoReady;
        bool requestLoaded;
        // Only the rows with both networks ready queue a draw: 0 selects the ad-request network, 1
        // the video network.
        int toss;  // queued draw; -1 for none
        bool answer;
        const char* line;
    };
    const Case cases[] = {
        {"video not ready, nothing loaded", false, false, -1, true,
         "video ad network not ready: ad-request network selected"},
        {"video not ready, video loaded", false, true, -1, true,
         "video ad network not ready: ad-request network selected"},
        {"only the video network", true, false, -1, false,
         "video ad network selected; rewarded video loaded: False"},
        {"both, toss 0", true, true, 0, true, "ad-request network selected"},
        {"both, toss 1", true, true, 1, false,
         "video ad network selected; rewarded video loaded: True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed before the log is cleared, so that lines from the old runtime's end are
        // cleared as well and cannot count for this case.
        rt.reset();
        log.Clear();
        Start(SystemLanguage::Japanese);
        // Decides whether the load that `Initialize` makes succeeds, so it has to come before that
        // call.
        request->SetFill(c.requestLoaded);
        AdsUtil::Initialize();
        request->Drain();
        video->SetReady("rewardedVideo", c.videoReady);
        if (c.toss >= 0)
            rt->GetRandom().QueueInt(c.toss);

        EXPECT_EQ(AdsUtil::UseRequestNetwork(), c.answer);
        EXPECT_TRUE(log.Contains(LogLevel::Info, c.line));
        // In the last two rows, zero shows that the queued value was really used for the answer.
        EXPECT_EQ(rt->GetRandom().QueuedCount(), 0u) << "the toss is drawn only with both ready";
    }
}

TEST_F(AdsUtilTest, ThreadedWithBothReadyTheCoinTossIsEven) {
    // A fixed seed, set before the runtime is built, gives the same tosses on each run, so the
    // test cannot fail by chance now and then.
    settings.Set("run.seed", 20261223);
    Start(SystemLanguage::Japanese);
    AdsUtil::Initialize();
    request->Drain();
    ASSERT_TRUE(video->IsReady());
    ASSERT_TRUE(request->RewardedVideo().IsLoaded());

    constexpr int kCalls = 2000;
    int requestNetwork = 0;
    for (int i = 0; i < kCalls; ++i)
        requestNetwork += AdsUtil::UseRequestNetwork();
    // Five standard deviations either side of 1000.
    EXPECT_GT(requestNetwork, 888);
    // For 2000 even tosses the standard deviation is the root of 2000 × 0.25, about 22.4. Five of
    // them are about 112, which gives 1000 - 112 = 888 and 1000 + 112 = 1112.
    EXPECT_LT(requestNetwork, 1112);
}

TEST_F(AdsUtilTest, ThreadedTwoInterstitialRequestsLeaveOneHeldAndDestroyTheFirst) {
    Start(SystemLanguage::Japanese);
    AdsUtil::Initialize();
    request->Drain();
    // Keeps the loads unanswered, so the second request arrives while the first ad is still
    // loading.
    request->HoldLoads(true);
    AdsUtil::RequestInterstitial();
    AdsUtil::RequestInterstitial();
    EXPECT_FALSE(AdsUtil::IsInterstitialLoaded()) << "still loading";

    auto made = request->Interstitials();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[0]->IsDestroyed());
    EXPECT_FALSE(made[1]->IsDestroyed());
    EXPECT_EQ(made[1]->AdUnitId(), Setting("ads.units.interstitial"));

    // Both loads may now be answered, but the destroyed first ad must neither show itself nor add
    // a line.
    request->HoldLoads(false);
    request->Drain();
    EXPECT_EQ(made[0]->ShowCount(), 0);
    EXPECT_EQ(made[1]->ShowCount(), 1) << "it shows itself as soon as it has loaded";
    // This text and the next differ by one letter and are two separate lines; each must appear
    // once, from the ad that was kept.
    EXPECT_EQ(CountLines("intersttitial loaded"), 1);
    EXPECT_EQ(CountLines("interstitial loaded"), 1);
}

TEST_F(AdsUtilTest, ThreadedAnInterstitialWithoutFillLogsTheNetworksMessageAndStaysUnloaded) {
    Start(SystemLanguage::Japanese);
    // Starts the network directly instead of through `AdsUtil::Initialize`, so no rewarded load
    // adds its own failure to the log.
    request->Initialize(Setting("ads.applicationId"));
    request->SetFill(false);
    request->SetFailureMessage("Internal error");
    AdsUtil::RequestInterstitial();
    request->Drain();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "intersttitial failed to load:Internal error"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_FALSE(AdsUtil::IsInterstitialLoaded());
    EXPECT_EQ(request->Interstitials().at(0)->ShowCount(), 0);
}

TEST_F(AdsUtilTest, ThreadedAnInterstitialLoadedEventForAnAdNoLongerLoadedShowsNothing) {
    Start(SystemLanguage::Japanese);
    request->Initialize(Setting("ads.applicationId"));
    request->HoldLoads(true);
    AdsUtil::RequestInterstitial();
    // Calls the handler by hand while the load is held, as if the event had come for an ad that is
    // not ready. It must check the ad itself and log instead of showing it.
    AdsUtil::HandleInterstitialLoaded();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "interstitial not loaded"));
    EXPECT_EQ(request->Interstitials().at(0)->ShowCount(), 0);
}

TEST_F(AdsUtilTest, TheVideoShowsUseTheirPlacementsAndTheCallersCallback) {
    Start(SystemLanguage::English);
    // This placement has to be made ready here, while "rewardedVideo" is used as the sandbox
    // provides it.
    video->SetReady("rewardedGameover", true);
    std::vector<ads::ShowResult> results;
    // Makes new options for each show; the callbacks write to `results` by reference, so it must
    // outlive the steps that deliver them.
    auto listen = [&] {
        return ads::ShowOptions{[&](ads::ShowResult r) { results.push_back(r); }};
    };
    AdsUtil::ShowVideoAdTreasure(listen());
    // A step after each show lets its result arrive before the next show begins.
    rt->Step();
    AdsUtil::ShowVideoAdGameOver(listen());
    rt->Step();
    EXPECT_EQ(video->Shows(), (std::vector<std::string>{"rewardedVideo", "rewardedGameover"}));
    EXPECT_EQ(results,
              (std::vector<ads::ShowResult>{ads::ShowResult::Finished, ads::ShowResult::Finished}));
}

}  // namespace
}  // namespace mirewind
