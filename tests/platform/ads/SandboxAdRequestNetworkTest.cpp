/*
 * Drives a sandbox ad network that reports loads and shows on a worker thread of its own. A test
 * scripts the network, calls LoadAd or Show, waits in Drain and then compares the recorded events,
 * so no test has to sleep. Drain also makes the order of calls matter: before it returns, a result
 * may or may not have arrived. The last tests cover the parts around the network, namely its
 * settings, the event and request types and the service that owns it.
 */
#include "platform/ads/SandboxAdRequestNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/RequestAds.h"
#include "platform/engine/EngineFixture.h"

namespace mirewind::ads {
namespace {

using engine::LogLevel;

// What the listeners of a test heard, in order, and on which threads. Written on the
// network's thread, read on the test's after Drain.
struct NetworkHeard {
    // Guards both lists, because Add runs on whichever thread raises the event.
    std::mutex mutex;
    std::vector<std::string> events;
    // Runs parallel to events: the entry at an index is the thread that delivered the event at the
    // same index.
    std::vector<std::thread::id> threads;

    void Add(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker goes on
    // adding.
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
};

class SandboxAdRequestNetworkTest : public ::testing::Test {
  protected:
    // The member initializers have already run here, so the network exists. Tests that need one
    // not yet started make their own.
    SandboxAdRequestNetworkTest() { network->Initialize("app-test"); }

    // The address of heard serves as the owner key for every event. An owner has one listener per
    // event, so calling this twice for the same ad does not record events twice.
    void ListenTo(RewardedVideoAd& ad) {
        ad.onAdLoaded.Listen(&heard, [this] { heard.Add("loaded"); });
        ad.onAdFailedToLoad.Listen(
            &heard, [this](const std::string& message) { heard.Add("failed:" + message); });
        ad.onAdRewarded.Listen(&heard, [this](const Reward& reward) {
            // The amount is cut to a whole number to keep the text short: a reward of 2.0 lives is
            // recorded as rewarded:lives:2.
            heard.Add("rewarded:" + reward.type + ":" + std::to_string(int(reward.amount)));
        });
        ad.onAdClosed.Listen(&heard, [this] { heard.Add("closed"); });
    }
    void ListenTo(InterstitialAd& ad) {
        ad.onAdLoaded.Listen(&heard, [this] { heard.Add("loaded"); });
        ad.onAdFailedToLoad.Listen(
            &heard, [this](const std::string& message) { heard.Add("failed:" + message); });
    }

    engine::LogCapture log;
    // Declared before the network and therefore destroyed after it, so listeners still have
    // somewhere to write while the network shuts down.
    NetworkHeard heard;
    std::unique_ptr<SandboxAdRequestNetwork> network = std::make_unique<SandboxAdRequestNetwork>();
    // Belongs to the network made just above. A test that replaces the network must fetch the
    // video again and leave this reference alone.
    SandboxRewardedVideoAd& video = network->RewardedVideo();
};

TEST_F(SandboxAdRequestNetworkTest, ThreadedLoadReportsOnTheWorkerThreadNeverTheCallers) {
    ListenTo(video);
    video.LoadAd(AdRequest().AddKeyword("game"), "unit-a");
    network->Drain();

    EXPECT_EQ(heard.Events(), std::vector<std::string>{"loaded"});
    ASSERT_EQ(heard.threads.size(), 1u);
    EXPECT_NE(heard.threads[0], std::this_thread::get_id());
    // Not being the caller's thread is not enough: it has to be the network's one worker, not some
    // other helper thread.
    EXPECT_EQ(heard.threads[0], network->WorkerThreadId());
    EXPECT_TRUE(video.IsLoaded());

    auto loads = network->Loads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].adUnitId, "unit-a");
    EXPECT_FALSE(loads[0].interstitial);
    EXPECT_EQ(loads[0].request.Keywords(), std::vector<std::string>{"game"});
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedLoadWithoutFillFailsWithTheScriptedMessage) {
    ListenTo(video);
    network->SetFill(false);
    network->SetFailureMessage("Network Error");
    video.LoadAd({}, "unit-a");
    network->Drain();
    EXPECT_EQ(heard.Events(), std::vector<std::string>{"failed:Network Error"});
    EXPECT_FALSE(video.IsLoaded());
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedLoadBeforeTheNetworkIsStartedFails) {
    network = std::make_unique<SandboxAdRequestNetwork>();
    // The fixture's video went away with the network that was just replaced, so the new one is
    // asked for its own.
    SandboxRewardedVideoAd& fresh = network->RewardedVideo();
    ListenTo(fresh);
    fresh.LoadAd({}, "unit-a");
    network->Drain();
    EXPECT_EQ(heard.Events(), std::vector<std::string>{"failed:the network is not started"});
    EXPECT_FALSE(fresh.IsLoaded());
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedDrainWaitsForADelayedLoad) {
    ListenTo(video);
    network->SetDelay(std::chrono::milliseconds(30));
    video.LoadAd({}, "unit-a");
    // Drain has to wait for work that is not yet due. If it only emptied the tasks already due,
    // the list below would still be empty.
    network->Drain();
    EXPECT_EQ(heard.Events(), std::vector<std::string>{"loaded"});
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedTheLastLoadWinsAndTheOvertakenOneReportsNothing) {
    ListenTo(video);
    // Holding keeps the first load from finishing before the second is made, which makes the
    // overtaking certain and not a matter of timing.
    network->HoldLoads(true);
    video.LoadAd({}, "unit-treasure");
    video.LoadAd({}, "unit-gameover");
    // Drain returns although two loads are held, so held loads do not count as work to wait for.
    network->Drain();
    EXPECT_TRUE(heard.Events().empty()) << "held loads wait";
    EXPECT_FALSE(video.IsLoaded());

    network->HoldLoads(false);
    network->Drain();
    EXPECT_EQ(heard.Events(), std::vector<std::string>{"loaded"});
    EXPECT_EQ(video.AdUnitId(), "unit-gameover");
    // The overtaken load is silent but still recorded, so Loads counts requests and not results.
    EXPECT_EQ(network->Loads().size(), 2u);
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedShowRaisesRewardThenCloseAndUsesTheVideoUp) {
    ListenTo(video);
    network->SetReward({"lives", 2.0});
    video.LoadAd({}, "unit-a");
    network->Drain();
    video.Show();
    // Checked before Drain: Show uses the video up in the call itself, not when the worker reports
    // the close.
    EXPECT_FALSE(video.IsLoaded()) << "a video plays once";
    network->Drain();
    EXPECT_EQ(heard.Events(), (std::vector<std::string>{"loaded", "rewarded:lives:2", "closed"}));
    EXPECT_FALSE(video.IsShowing());
    EXPECT_EQ(video.ShowCount(), 1);
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedAVideoClosedEarlyRewardsNothing) {
    ListenTo(video);
    network->SetShowOutcome(SandboxShowOutcome::Closed);
    video.LoadAd({}, "unit-a");
    network->Drain();
    video.Show();
    network->Drain();
    EXPECT_EQ(heard.Events(), (std::vector<std::string>{"loaded", "closed"}));
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedAManualShowWaitsForTheTestsTriggers) {
    ListenTo(video);
    network->SetShowOutcome(SandboxShowOutcome::Manual);
    video.LoadAd({}, "unit-a");
    network->Drain();
    video.Show();
    // With a manual outcome there is nothing left to wait for, so Drain returns while the video is
    // still showing.
    network->Drain();
    EXPECT_TRUE(video.IsShowing());
    EXPECT_EQ(heard.Events(), std::vector<std::string>{"loaded"});

    network->TriggerReward();
    network->TriggerClose();
    network->Drain();
    // No reward was scripted here, so the trigger hands out the default of one coin.
    EXPECT_EQ(heard.Events(), (std::vector<std::string>{"loaded", "rewarded:coins:1", "closed"}));
    EXPECT_FALSE(video.IsShowing());
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedShowingWithNothingLoadedWarnsAndRaisesNothing) {
    ListenTo(video);
    video.Show();
    network->Drain();
    EXPECT_TRUE(heard.Events().empty());
    EXPECT_EQ(video.ShowCount(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no rewarded video is loaded"));
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedAnInterstitialMayShowItselfFromItsOwnLoadedEvent) {
    auto ad = network->CreateInterstitial("unit-i");
    std::thread::id showThread;
    // The listener runs on the worker and calls straight back into the ad that is raising the
    // event, so raising it must not block IsLoaded or Show. The locals it captures are read only
    // after Drain.
    ad->onAdLoaded.Listen(&heard, [&] {
        showThread = std::this_thread::get_id();
        if (ad->IsLoaded())
            ad->Show();
    });
    ad->LoadAd({});
    network->Drain();

    auto sandboxAd = network->Interstitials().at(0);
    EXPECT_EQ(sandboxAd->ShowCount(), 1);
    EXPECT_EQ(showThread, network->WorkerThreadId());
    EXPECT_FALSE(ad->IsLoaded()) << "seen once, then it needs a new load";
    EXPECT_TRUE(network->Loads().at(0).interstitial);
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedADestroyedInterstitialNeitherLoadsShowsNorReports) {
    auto ad = network->CreateInterstitial("unit-i");
    ListenTo(*ad);
    // Without the hold, the worker could report the load before Destroy is called, and the test
    // would depend on timing.
    network->HoldLoads(true);
    ad->LoadAd({});
    ad->Destroy();
    network->HoldLoads(false);
    network->Drain();
    EXPECT_TRUE(heard.Events().empty());
    EXPECT_FALSE(ad->IsLoaded());

    // The first half covered a load pending at the time of Destroy; this half covers calls made
    // after it, which are refused with a warning.
    ad->LoadAd({});
    ad->Show();
    network->Drain();
    EXPECT_TRUE(heard.Events().empty());
    EXPECT_EQ(network->Interstitials().at(0)->ShowCount(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is destroyed"));
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedAnInterstitialOutlivingItsNetworkIsInert) {
    auto ad = network->CreateInterstitial("unit-i");
    ListenTo(*ad);
    network->HoldLoads(true);
    ad->LoadAd({});
    // The network ends with a load still held. That load must be dropped without a report, and the
    // ad must cope with having no network behind it.
    network.reset();
    EXPECT_FALSE(ad->IsLoaded());
    ad->LoadAd({});
    ad->Show();
    ad->Destroy();
    EXPECT_TRUE(heard.Events().empty());
}

TEST_F(SandboxAdRequestNetworkTest, ThreadedLoadsAndShowsFromTwoThreadsAtOnceStayConsistent) {
    // The main thread reloads while the network's thread shows from each loaded event; the
    // counts must add up whatever the interleaving.
    video.onAdLoaded.Listen(&heard, [this] {
        // A newer load may already have taken this one's place by the time the event is heard, so
        // the listener asks again before showing.
        if (video.IsLoaded())
            video.Show();
    });
    network->SetShowOutcome(SandboxShowOutcome::Closed);
    constexpr int kLoads = 200;
    for (int i = 0; i < kLoads; ++i)
        video.LoadAd({}, "unit-" + std::to_string(i % 3));
    network->Drain();
    // The number of requests is exact, but the number of shows depends on timing. The last load
    // has none after it to overtake it, which gives at least one show, and each show uses up a
    // load, which gives at most 200.
    EXPECT_EQ(network->Loads().size(), size_t(kLoads));
    EXPECT_GE(video.ShowCount(), 1);
    EXPECT_LE(video.ShowCount(), kLoads);
    EXPECT_FALSE(video.IsShowing());
}

TEST_F(SandboxAdRequestNetworkTest, InitializeNeedsAnApplicationIdentifier) {
    SandboxAdRequestNetwork fresh;
    fresh.Initialize("");
    EXPECT_FALSE(fresh.IsInitialized());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "without an application identifier"));
    fresh.Initialize("app-1");
    EXPECT_TRUE(fresh.IsInitialized());
    EXPECT_EQ(fresh.ApplicationId(), "app-1");
    // Two calls were made but only one counts, since the refused call with the empty identifier
    // leaves no trace in the counter.
    EXPECT_EQ(fresh.InitializeCount(), 1);
}

TEST_F(SandboxAdRequestNetworkTest, SettingsScriptTheNetworkAndBadValuesFallBackWithAWarning) {
    auto good = engine::Settings::FromJson(nlohmann::json::parse(R"({"ads": {"request": {
        "fill": false, "failureMessage": "Timeout", "delay": 0.25, "showOutcome": "manual"}}})"));
    SandboxAdScript script = SandboxAdRequestNetwork(good).Script();
    EXPECT_FALSE(script.fill);
    EXPECT_EQ(script.failureMessage, "Timeout");
    // The setting is in seconds and the script in milliseconds, so 0.25 becomes 250.
    EXPECT_EQ(script.delay, std::chrono::milliseconds(250));
    EXPECT_EQ(script.showOutcome, SandboxShowOutcome::Manual);

    // Each key is wrong in its own way: text for a boolean, a number for text, a negative time and
    // an unknown word. That makes four warnings, and the good settings above must have added none.
    auto bad = engine::Settings::FromJson(nlohmann::json::parse(R"({"ads": {"request": {
        "fill": "yes", "failureMessage": 3, "delay": -1, "showOutcome": "maybe"}}})"));
    script = SandboxAdRequestNetwork(bad).Script();
    const SandboxAdScript defaults;
    EXPECT_EQ(script.fill, defaults.fill);
    EXPECT_EQ(script.failureMessage, defaults.failureMessage);
    EXPECT_EQ(script.delay, defaults.delay);
    EXPECT_EQ(script.showOutcome, defaults.showOutcome);
    EXPECT_EQ(log.Count(LogLevel::Warning), 4u);
}

TEST(AdEventTest, ThreadedAnOwnerListensOnceAndMayStopFromInsideItsListener) {
    AdEvent<int> event;
    int first = 0;
    int second = 0;
    // Only the addresses of these two matter, as owner keys. Their equal values show that owners
    // are told apart by address.
    const int a = 0;
    const int b = 0;
    event.Listen(&a, [&](int v) { first += v; });
    event.Listen(&a, [&](int v) { first += 10 * v; });
    event.Listen(&b, [&](int v) {
        second += v;
        event.StopListening(&b);
    });
    EXPECT_EQ(event.ListenerCount(), 2u);

    std::thread raiser([&] {
        event.Raise(1);
        event.Raise(1);
    });
    raiser.join();
    // Two raises of 1 through the replacing listener give 10 + 10 = 20. Had the first listener
    // stayed as well, the sum would be 22.
    EXPECT_EQ(first, 20) << "the second Listen replaced the first";
    // The listener removed itself during the first raise, so the second raise no longer reached
    // it.
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(event.IsListening(&b));
}

TEST(AdRequestTest, AnExtraAddedTwiceKeepsItsLastValueAndItsPlace) {
    AdRequest request;
    request.AddExtra("color_bg", "000000").AddExtra("k", "v").AddExtra("color_bg", "9B30FF");
    // Three calls leave two entries: the repeated key is overwritten where it stood, at index 0,
    // and not moved behind k.
    ASSERT_EQ(request.Extras().size(), 2u);
    EXPECT_EQ(request.Extras()[0].first, "color_bg");
    EXPECT_EQ(request.Extra("color_bg"), "9B30FF");
    EXPECT_EQ(request.Extra("missing"), std::nullopt);
    // A treatment nobody set is distinct from one set to false.
    EXPECT_EQ(request.ChildDirectedTreatment(), std::nullopt);
}

TEST(RequestAdsTest, ThreadedTheRunHasOneSandboxScriptedFromItsSettings) {
    engine::Settings settings = engine::test::TestSettings();
    settings.Set("ads.request.fill", false);
    engine::Runtime rt(settings);
    SandboxAdRequestNetwork* sandbox = rt.Service<RequestAds>().Sandbox();
    ASSERT_NE(sandbox, nullptr);
    EXPECT_EQ(&rt.Service<RequestAds>().Network(), sandbox);
    EXPECT_FALSE(sandbox->Script().fill);

    // Replacing with null does not leave the service empty: a sandbox is there again, and it still
    // follows the run's settings.
    rt.Service<RequestAds>().Replace(nullptr);
    EXPECT_NE(rt.Service<RequestAds>().Sandbox(), nullptr);
    EXPECT_TRUE(rt.Service<RequestAds>().Sandbox()->Script().fill == false);
}

}  // namespace
}  // namespace mirewind::ads
