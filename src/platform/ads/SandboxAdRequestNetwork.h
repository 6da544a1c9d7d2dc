#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdRequestNetwork.h"
#include "platform/ads/AdWorker.h"
#include "platform/ads/SandboxAdScript.h"
#include "platform/ads/SandboxInterstitialAd.h"
#include "platform/ads/SandboxRewardedVideoAd.h"

namespace mirewind::engine {
class Runtime;
class Settings;
}  // namespace mirewind::engine

namespace mirewind::ads {

// The ad-request network of headless runs: no ad is fetched, but it answers as the real network
// does. A load completes after a delay with an ad or with a failure message; every event is
// raised on the network's own worker thread, never on the caller's. A load made before the
// network is started fails.
//
// Settings, read when it is made:
//   ads.request.fill            bool, default true: loads get an ad
//   ads.request.failureMessage  the message of a load without fill, default "No fill"
//   ads.request.delay           seconds from a load to its event, default 0
//   ads.request.showOutcome     "rewarded" | "closed" | "manual", default "rewarded": what a
//                               shown rewarded video does
// Tests change all of these through the setters and wait for the events with Drain.
//
// The run's network (made with its runtime) hands its events to the frame instead: the worker
// passes each answer back, and the runtime's arrival point raises it on the main thread in the
// first frame after the one it was asked in whose game time has reached its delay (the delay
// counts game seconds then). The frame waits there for a due answer the worker is still on.
class SandboxAdRequestNetwork : public AdRequestNetwork {
  public:
    struct Load {
        std::string adUnitId;
        AdRequest request;
        bool interstitial;
    };

    SandboxAdRequestNetwork();
    explicit SandboxAdRequestNetwork(const engine::Settings& settings);
    explicit SandboxAdRequestNetwork(engine::Runtime& runtime);
    // Stops the worker (events not yet raised are dropped), then cuts the interstitials loose.
    ~SandboxAdRequestNetwork() override;
    SandboxAdRequestNetwork(const SandboxAdRequestNetwork&) = delete;
    SandboxAdRequestNetwork& operator=(const SandboxAdRequestNetwork&) = delete;

    void Initialize(const std::string& applicationId) override;
    bool IsInitialized() const override;
    SandboxRewardedVideoAd& RewardedVideo() override { return rewardedVideo_; }
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;

    void SetFill(bool fill);
    void SetFailureMessage(std::string message);
    // Negative delays count as 0.
    void SetDelay(std::chrono::milliseconds delay);
    void SetShowOutcome(SandboxShowOutcome outcome);
    void SetReward(Reward reward);
    SandboxAdScript Script() const;

    // While held, loads wait (without a result) until ReleaseLoads.
    void HoldLoads(bool hold);
    void ReleaseLoads();
    // Raise the events of a shown rewarded video by hand (with the Manual outcome).
    void TriggerReward();
    void TriggerClose();

    // Blocks until every event asked for so far has been raised and its listeners returned;
    // the run's network raises them here and now, on the caller's thread, due or not.
    void Drain();
    std::thread::id WorkerThreadId() const { return worker_.ThreadId(); }

    // What the last Initialize was given, and how often it was called.
    std::string ApplicationId() const;
    int InitializeCount() const;
    std::vector<Load> Loads() const;
    std::vector<std::shared_ptr<SandboxInterstitialAd>> Interstitials() const;

  private:
    friend class SandboxRewardedVideoAd;
    friend class SandboxInterstitialAd;
    // Records the load and runs `complete(fill, message)` on the worker when it is due.
    void StartLoad(Load load, std::function<void(bool, const std::string&)> complete);
    // Raises `raise` after `delay`: on the worker, or at the frame's arrival point.
    void Send(std::chrono::milliseconds delay, std::function<void()> raise);
    void Post(std::function<void()> task) { Send({}, std::move(task)); }
    // The arrival point: raises, in the order asked, the answers due by the frame's clock.
    void Deliver();
    // Waits (bounded) for the worker to hand over the answer `seq`, then raises it.
    void Raise(std::uint64_t seq);

    struct Asked {
        std::uint64_t seq;
        double dueAt;
        std::int64_t askedInFrame;
    };

    mutable std::mutex mutex_;
    SandboxAdScript script_;
    bool initialized_ = false;
    std::string applicationId_;
    int initializeCount_ = 0;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
    std::vector<Load> loads_;
    std::vector<std::shared_ptr<SandboxInterstitialAd>> interstitials_;
    SandboxRewardedVideoAd rewardedVideo_{*this};
    engine::Runtime* runtime_ = nullptr;
    int system_ = 0;
    std::uint64_t nextSeq_ = 0;
    std::vector<Asked> asked_;
    // What the worker has handed over, by the order it was asked in.
    std::mutex arrivedMutex_;
    std::condition_variable arrivedWake_;
    std::map<std::uint64_t, std::function<void()>> arrived_;
    // Last, so that it is stopped (by the destructor) while everything it works on is whole.
    AdWorker worker_;
};

}  // namespace mirewind::ads
