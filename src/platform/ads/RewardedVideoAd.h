#pragma once

#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/ads/AdRequest.h"
#include "platform/ads/Reward.h"

namespace mirewind::ads {

// The ad-request network's one rewarded video, shared by the whole game: it holds one loaded
// video at a time, and the last load wins. Its operations may be called from any thread; its
// events come from the network's own thread (the run's network raises them on the main thread
// at the frame's arrival point).
class RewardedVideoAd {
  public:
    virtual ~RewardedVideoAd() = default;

    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded video; does nothing (but log) when none is loaded.
    virtual void Show() = 0;

    AdEvent<> onAdLoaded;
    AdEvent<const std::string&> onAdFailedToLoad;
    AdEvent<const Reward&> onAdRewarded;
    AdEvent<> onAdClosed;
};

}  // namespace mirewind::ads
