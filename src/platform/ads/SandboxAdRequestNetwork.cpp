/*
 * Answers ad loads and video events from a script, by one of two routes. Without a runtime, Send
 * posts the event to the worker, which raises it there after the delay. With a runtime, Send notes
 * the event in asked_ under a sequence number and the worker passes the callable back through
 * arrived_; Deliver then picks what is due in the Arrivals phase and Raise runs it. mutex_ guards
 * the script, the load records and asked_, arrivedMutex_ guards arrived_, and neither is held
 * while an event is raised.
 */
#include "platform/ads/SandboxAdRequestNetwork.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"

namespace mirewind::ads {

namespace {

using engine::Log;

// A frame waits this long for an answer the worker owes it; the sandbox answers at once, so
// only a stuck worker reaches it.
constexpr std::chrono::seconds kMostArrivalWait{10};
// An answer due at game time t arrives in the first frame whose clock reads t; the clock sums
// float frame times, so it may land a hair short.
constexpr double kArrivalSlack = 1e-9;

// An unknown text leaves `outcome` as it was, so the script keeps its default.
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
        // A value that is not a number becomes -1 and is refused together with negative ones. 0.25
        // gives 250 ms; 3600 is already too long.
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
        // The type is checked first because reading a non-string as a string would throw.
        if (!j->is_string() || !ParseShowOutcome(j->get<std::string>(), script_.showOutcome))
            Log::Warning(
                "settings: ads.request.showOutcome should be \"rewarded\", \"closed\" or "
                "\"manual\", not {}; videos reward",
                j->dump());
    }
}

// The script is read before Deliver is registered. Setting runtime_ is what switches Send and
// Drain from the worker's route to the frame's.
SandboxAdRequestNetwork::SandboxAdRequestNetwork(engine::Runtime& runtime)
    : SandboxAdRequestNetwork(runtime.GetSettings()) {
    runtime_ = &runtime;
    system_ = runtime.AddSystem(engine::Runtime::Phase::Arrivals, [this] { Deliver(); });
}

SandboxAdRequestNetwork::~SandboxAdRequestNetwork() {
    // The system goes first, so that no frame calls Deliver on a network being taken down; then
    // the worker stops, because its tasks use this object's members.
    if (runtime_)
        runtime_->RemoveSystem(system_);
    worker_.Stop();
    std::vector<std::shared_ptr<SandboxInterstitialAd>> interstitials;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that Detach runs without mutex_ held.
        interstitials.swap(interstitials_);
    }
    for (auto& ad : interstitials)
        ad->Detach();
}

void SandboxAdRequestNetwork::Initialize(const std::string& applicationId) {
    // A refused start changes nothing: an earlier start stays valid and the call is not counted.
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
    // The network keeps a reference of its own, so that its destructor can still reach the ad to
    // detach it.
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
    // Outside the locked block, because ReleaseLoads takes mutex_ itself and the mutex is not
    // recursive.
    if (!hold)
        ReleaseLoads();
}

// Sends the held loads without the scripted delay, with the results fixed when they were made. It
// does not end the hold: while holding_ is set, later loads queue up in held_ again.
void SandboxAdRequestNetwork::ReleaseLoads() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    for (auto& task : held)
        Send({}, std::move(task));
}

void SandboxAdRequestNetwork::TriggerReward() {
    // Copied now, so a later SetReward does not change a reward already on its way.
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
    std::unique_lock lock(mutex_);
    loads_.push_back(std::move(load));
    bool fill = script_.fill;
    std::string message = script_.failureMessage;
    // A load before the start fails by the same route as any other result, hold and delay
    // included, rather than from inside this call.
    if (!initialized_) {
        fill = false;
        message = "the network is not started";
    }
    std::function<void()> task = [complete = std::move(complete), fill, message] {
        complete(fill, message);
    };
    if (holding_) {
        held_.push_back(std::move(task));
        return;
    }
    const std::chrono::milliseconds delay = script_.delay;
    // Send locks mutex_ again on the runtime's route, so it has to be free by then.
    lock.unlock();
    Send(delay, std::move(task));
}

void SandboxAdRequestNetwork::Send(std::chrono::milliseconds delay, std::function<void()> raise) {
    if (!runtime_) {
        worker_.Post(delay, std::move(raise));
        return;
    }
    const engine::Time& time = runtime_->GetTime();
    std::uint64_t seq;
    {
        std::lock_guard lock(mutex_);
        seq = ++nextSeq_;
        // At game time 12.0 a delay of 250 ms gives a dueAt of 12.25. The frame number is kept
        // too, so that an answer without delay still waits for a later frame.
        asked_.push_back({seq, time.GameTime() + std::chrono::duration<double>(delay).count(),
                          time.FrameCount()});
    }
    // The worker answers at once; the delay is kept in game time by the arrival point.
    worker_.Post({}, [this, seq, raise = std::move(raise)]() mutable {
        {
            // The hand-over has a mutex of its own, so a frame waiting in Raise does not hold up
            // calls that need only mutex_.
            std::lock_guard lock(arrivedMutex_);
            arrived_.emplace(seq, std::move(raise));
        }
        arrivedWake_.notify_all();
    });
}

void SandboxAdRequestNetwork::Deliver() {
    const engine::Time& time = runtime_->GetTime();
    // Taken out first: a listener may ask again, and its answer belongs to a later frame.
    std::vector<Asked> due;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(asked_, [&](const Asked& a) {
            // Asked in frame 100 and due at 5.0, an answer stays queued for all of frame 100; in
            // frame 101 a clock of 4.9999999999 is enough, since the slack lifts it past 5.0.
            if (time.FrameCount() <= a.askedInFrame || time.GameTime() + kArrivalSlack < a.dueAt)
                return false;
            due.push_back(a);
            return true;
        });
    }
    // Stable, so answers due at the same time keep the order they were asked in: due times 3.0,
    // 2.5, 3.0 are raised second, first, third.
    std::stable_sort(due.begin(), due.end(),
                     [](const Asked& a, const Asked& b) { return a.dueAt < b.dueAt; });
    for (const Asked& a : due)
        Raise(a.seq);
}

void SandboxAdRequestNetwork::Raise(std::uint64_t seq) {
    std::function<void()> raise;
    {
        std::unique_lock lock(arrivedMutex_);
        // Waits for this one number, since answers to other requests may be in the map already.
        // The wait is bounded so that a stuck worker costs one event and not the whole run.
        if (!arrivedWake_.wait_for(lock, kMostArrivalWait,
                                   [&] { return arrived_.contains(seq); })) {
            Log::Error("ad requests: the network's thread did not answer in {} s; an event is lost",
                       kMostArrivalWait.count());
            return;
        }
        auto it = arrived_.find(seq);
        raise = std::move(it->second);
        arrived_.erase(it);
    }
    // Run with no lock held, so a listener may start another load, and the worker can hand over
    // its answer meanwhile.
    raise();
}

void SandboxAdRequestNetwork::Drain() {
    if (!runtime_) {
        worker_.Drain();
        return;
    }
    // Listeners may ask again; what they ask for is raised here too.
    for (;;) {
        std::vector<Asked> all;
        {
            std::lock_guard lock(mutex_);
            // Takes everything asked, in that order and whatever its due time, and repeats until a
            // pass finds nothing new. Held loads are not in asked_, so they stay held and are not
            // waited for.
            all.swap(asked_);
        }
        if (all.empty())
            return;
        for (const Asked& a : all)
            Raise(a.seq);
    }
}

}  // namespace mirewind::ads
