/*
 * Keeps the state of one sandbox interstitial through load, show and destruction. LoadAd numbers
 * each load and passes it to the network, whose worker later calls Complete; that stores the
 * result and raises the event if the load is still the current one. Show uses up a loaded ad, and
 * Destroy or Detach ends further loading. A mutex guards the state, since callers and the worker
 * both change it.
 */
#include "platform/ads/SandboxInterstitialAd.h"

#include <utility>

#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/engine/Log.h"

namespace mirewind::ads {

using engine::Log;

SandboxInterstitialAd::SandboxInterstitialAd(SandboxAdRequestNetwork& network, std::string adUnitId)
    : adUnitId_(std::move(adUnitId)), network_(&network) {}

void SandboxInterstitialAd::LoadAd(const AdRequest& request) {
    std::lock_guard lock(mutex_);
    if (destroyed_ || !network_) {
        Log::Warning("ad requests: interstitial {} is destroyed; not loaded", adUnitId_);
        return;
    }
    const std::uint64_t generation = ++generation_;
    loaded_ = false;
    // The network's lock is taken inside this one; the network never takes an ad's lock while
    // holding its own, so the order cannot cross.
    std::weak_ptr<SandboxInterstitialAd> self = weak_from_this();
    // The waiting task holds only a weak pointer, so it does not keep the ad alive; if the ad is
    // gone by then, nothing is raised.
    network_->StartLoad({adUnitId_, request, true},
                        [self, generation](bool fill, const std::string& message) {
                            if (auto ad = self.lock())
                                ad->Complete(generation, fill, message);
                        });
}

bool SandboxInterstitialAd::IsLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

bool SandboxInterstitialAd::IsDestroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

int SandboxInterstitialAd::ShowCount() const {
    std::lock_guard lock(mutex_);
    return shows_;
}

void SandboxInterstitialAd::Show() {
    std::lock_guard lock(mutex_);
    if (!loaded_) {
        Log::Warning("ad requests: interstitial {} is not loaded; nothing shown", adUnitId_);
        return;
    }
    // An interstitial is seen once; showing it again needs a new load.
    loaded_ = false;
    ++shows_;
}

void SandboxInterstitialAd::Destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    loaded_ = false;
}

void SandboxInterstitialAd::Complete(std::uint64_t generation, bool fill,
                                     const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        // Only the newest load counts: after two quick loads generation_ is 2, so the completion
        // carrying 1 is dropped without an event.
        if (destroyed_ || generation != generation_)
            return;
        loaded_ = fill;
    }
    // Raised without the lock, so that a listener can call back into this ad; the mutex is not
    // recursive.
    if (fill)
        onAdLoaded.Raise();
    else
        onAdFailedToLoad.Raise(message);
}

// The lock keeps the pointer from changing under a LoadAd in progress; later loads find it null
// and stop at the warning.
void SandboxInterstitialAd::Detach() {
    std::lock_guard lock(mutex_);
    network_ = nullptr;
    loaded_ = false;
}

}  // namespace mirewind::ads
