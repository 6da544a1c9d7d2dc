/*
 * Plays the part of the shared rewarded video without showing anything. LoadAd numbers each load
 * and sends it through the network, whose worker calls Complete with the answer. Show uses up the
 * loaded video and posts the scripted reward and close back to the same worker. The mutex guards
 * the state and is released before calls to the network and before events are raised.
 */
#include "platform/ads/SandboxRewardedVideoAd.h"

#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/engine/Log.h"

namespace mirewind::ads {

using engine::Log;

void SandboxRewardedVideoAd::LoadAd(const AdRequest& request, const std::string& adUnitId) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        // The new number makes any load still waiting out of date, and a video already loaded is
        // given up at once, even if the new load then fails.
        generation = ++generation_;
        loaded_ = false;
        adUnitId_ = adUnitId;
    }
    // Capturing this is enough here: the video is a member of the network, whose destructor stops
    // the worker before its members go.
    network_.StartLoad({adUnitId, request, false},
                       [this, generation](bool fill, const std::string& message) {
                           Complete(generation, fill, message);
                       });
}

bool SandboxRewardedVideoAd::IsLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

bool SandboxRewardedVideoAd::IsShowing() const {
    std::lock_guard lock(mutex_);
    return showing_;
}

std::string SandboxRewardedVideoAd::AdUnitId() const {
    std::lock_guard lock(mutex_);
    return adUnitId_;
}

int SandboxRewardedVideoAd::ShowCount() const {
    std::lock_guard lock(mutex_);
    return shows_;
}

void SandboxRewardedVideoAd::Show() {
    {
        std::lock_guard lock(mutex_);
        if (!loaded_) {
            Log::Warning("ad requests: no rewarded video is loaded; nothing shown");
            return;
        }
        // A video plays once; the game loads the next one when this one closes.
        loaded_ = false;
        showing_ = true;
        ++shows_;
    }
    // The outcome and reward are read at the show, not at the load, so a test may still change
    // them after the video has loaded. With Manual nothing is posted, and showing_ stays set until
    // TriggerClose.
    const SandboxAdScript script = network_.Script();
    if (script.showOutcome == SandboxShowOutcome::RewardedAndClosed)
        network_.Post([this, reward = script.reward] { onAdRewarded.Raise(reward); });
    if (script.showOutcome != SandboxShowOutcome::Manual)
        network_.Post([this] { EndShow(); });
}

void SandboxRewardedVideoAd::Complete(std::uint64_t generation, bool fill,
                                      const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        // With loads 1 and 2 under way generation_ is 2, so the answer to load 1 changes nothing
        // and raises nothing.
        if (generation != generation_)
            return;
        loaded_ = fill;
    }
    if (fill)
        onAdLoaded.Raise();
    else
        onAdFailedToLoad.Raise(message);
}

void SandboxRewardedVideoAd::EndShow() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the event, so a close listener already sees the video as ended and can
        // load the next one.
        showing_ = false;
    }
    onAdClosed.Raise();
}

}  // namespace mirewind::ads
