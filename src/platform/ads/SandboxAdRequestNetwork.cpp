/*
 * Answers ad requests from a script, with a worker thread raising the events. A load passes from
 * an ad object to StartLoad, which records it, fixes its answer and hands a task to the worker or
 * to the held list; the task then calls back into the ad, which raises the event. The mutex guards
 * the script, the start state and the lists, and is released before any ad is called. Initialize
 * has to come before a load that should be filled.
 */
#include "platform/ads/SandboxAdRequestNetwork.h"

#include <cmath>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"

namespace mirewind::ads {

namespace {

using engine::Log;

// Leaves the outcome untouched on an unknown text, so the default of the script stands.
bool ParseShowOutcome(const std::string& text, SandboxShowOutcome& outcome) {
    if (text == "rewarded")
        outcome = SandboxShowOutcome::RewardedAndClosed;
    else if (text == "closed")
        outcome = SandboxShowOutcome::Closed;
    else if (text == "manual")
        outcome = SandboxShowOutcome::Manual;
    else
        return false;
    return true;
}

}  // namespace

SandboxAdRequestNetwork::SandboxAdRequestNetwork() = default;

// Each setting is checked by itself: a missing or unusable value keeps its default from
// SandboxAdScript and does not stop the others from being read.
SandboxAdRequestNetwork::SandboxAdRequestNetwork(const engine::Settings& settings) {
    if (const auto* j = settings.Find("ads.request.fill")) {
        if (j->is_boolean())
            script_.fill = j->get<bool>();
        else
            Log::Warning("settings: ads.request.fill should be true or false; loads get an ad");
    }
    if (const auto* j = settings.Find("ads.request.failureMessage")) {
        if (j->is_string())
            script_.failureMessage = j->get<std::string>();
        else
            Log::Warning("settings: ads.request.failureMessage should be a text; using \"{}\"",
                         script_.failureMessage);
    }
    if (const auto* j = settings.Find("ads.request.delay")) {
        // A value that is not a number becomes -1 and so meets the same refusal as a negative one.
        // Accepted are 0 up to, but not including, 3600 seconds, rounded to whole milliseconds:
        // 0.25 gives 250.
        const double seconds = j->is_number() ? j->get<double>() : -1.0;
        if (std::isfinite(seconds) && seconds >= 0.0 && seconds < 3600.0)
            script_.delay = std::chrono::milliseconds(std::llround(seconds * 1000.0));
        else
            Log::Warning(
                "settings: ads.request.delay should be a number of seconds, not {}; loads "
                "complete at once",
                j->dump());
    }
    if (const auto* j = settings.Find("ads.request.showOutcome")) {
        if (!j->is_string() || !ParseShowOutcome(j->get<std::string>(), script_.showOutcome))
            Log::Warning(
                "settings: ads.request.showOutcome should be \"rewarded\", \"closed\" or "
                "\"manual\", not {}; videos reward",
                j->dump());
    }
}

SandboxAdRequestNetwork::~SandboxAdRequestNetwork() {
    // The worker stops first, because its tasks reach into the rewarded video and the
    // interstitials.
    worker_.Stop();
    std::vector<std::shared_ptr<SandboxInterstitialAd>> interstitials;
    {
        // The list is moved out so that Detach, which takes the ad's lock, runs without the
        // network's lock. LoadAd takes the ad's lock and then the network's; the opposite order
        // here could deadlock.
        std::lock_guard lock(mutex_);
        interstitials.swap(interstitials_);
    }
    for (auto& ad : interstitials)
        ad->Detach();
}

void SandboxAdRequestNetwork::Initialize(const std::string& applicationId) {
    // An empty identifier changes nothing: an earlier start and the count stay as they were.
    if (applicationId.empty()) {
        Log::Error("ad requests: cannot start without an application identifier");
        return;
    }
    std::lock_guard lock(mutex_);
    initialized_ = true;
    applicationId_ = applicationId;
    ++initializeCount_;
    Log::Info("ad requests: started for application {}", applicationId);
}

bool SandboxAdRequestNetwork::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

std::shared_ptr<InterstitialAd> SandboxAdRequestNetwork::CreateInterstitial(
    const std::string& adUnitId) {
    auto ad = std::make_shared<SandboxInterstitialAd>(*this, adUnitId);
    std::lock_guard lock(mutex_);
    // The list shares ownership, so an ad the game has dropped still lives until the network is
    // destroyed.
    interstitials_.push_back(ad);
    return ad;
}

void SandboxAdRequestNetwork::SetFill(bool fill) {
    std::lock_guard lock(mutex_);
    script_.fill = fill;
}

void SandboxAdRequestNetwork::SetFailureMessage(std::string message) {
    std::lock_guard lock(mutex_);
    script_.failureMessage = std::move(message);
}

void SandboxAdRequestNetwork::SetDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    script_.delay = std::max(delay, std::chrono::milliseconds(0));
}

void SandboxAdRequestNetwork::SetShowOutcome(SandboxShowOutcome outcome) {
    std::lock_guard lock(mutex_);
    script_.showOutcome = outcome;
}

void SandboxAdRequestNetwork::SetReward(Reward reward) {
    std::lock_guard lock(mutex_);
    script_.reward = std::move(reward);
}

SandboxAdScript SandboxAdRequestNetwork::Script() const {
    std::lock_guard lock(mutex_);
    return script_;
}

void SandboxAdRequestNetwork::HoldLoads(bool hold) {
    {
        std::lock_guard lock(mutex_);
        holding_ = hold;
    }
    // The flag is cleared before the release, so a load made in between goes straight to the
    // worker and is not left behind. The lock is given up first because ReleaseLoads takes the
    // same non-recursive mutex.
    if (!hold)
        ReleaseLoads();
}

// Does not end the holding: while holding_ is set, later loads wait again. Released loads skip the
// scripted delay but keep the answer fixed when they were made.
void SandboxAdRequestNetwork::ReleaseLoads() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    for (auto& task : held)
        worker_.Post({}, std::move(task));
}

void SandboxAdRequestNetwork::TriggerReward() {
    // The reward is copied at the call, so a SetReward that comes before the worker reaches the
    // task does not change it.
    const Reward reward = Script().reward;
    Post([this, reward] { rewardedVideo_.onAdRewarded.Raise(reward); });
}

void SandboxAdRequestNetwork::TriggerClose() {
    Post([this] { rewardedVideo_.EndShow(); });
}

std::string SandboxAdRequestNetwork::ApplicationId() const {
    std::lock_guard lock(mutex_);
    return applicationId_;
}

int SandboxAdRequestNetwork::InitializeCount() const {
    std::lock_guard lock(mutex_);
    return initializeCount_;
}

std::vector<SandboxAdRequestNetwork::Load> SandboxAdRequestNetwork::Loads() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

std::vector<std::shared_ptr<SandboxInterstitialAd>> SandboxAdRequestNetwork::Interstitials() const {
    std::lock_guard lock(mutex_);
    return interstitials_;
}

void SandboxAdRequestNetwork::StartLoad(Load load,
                                        std::function<void(bool, const std::string&)> complete) {
    std::lock_guard lock(mutex_);
    loads_.push_back(std::move(load));
    // The answer is fixed here, not when the task runs. A load made before Initialize fails even
    // if the start follows during its delay, and a later SetFill does not touch it.
    bool fill = script_.fill;
    std::string message = script_.failureMessage;
    if (!initialized_) {
        fill = false;
        message = "the network is not started";
    }
    std::function<void()> task = [complete = std::move(complete), fill, message] {
        complete(fill, message);
    };
    if (holding_)
        held_.push_back(std::move(task));
    else
        worker_.Post(script_.delay, std::move(task));
}

// Carries the events of a show, which ignore both the scripted delay and the holding of loads.
void SandboxAdRequestNetwork::Post(std::function<void()> task) {
    worker_.Post({}, std::move(task));
}

}  // namespace mirewind::ads
