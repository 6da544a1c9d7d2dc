#pragma once

#include "platform/ads/AdEvent.h"
#include "platform/ads/AdRequest.h"

namespace mirewind::ads {

// One full-screen ad of the ad-request network, made for one ad unit and loaded once. Its
// operations may be called from any thread, its own event listeners included; its events are
// raised on the network's own thread. After Destroy it neither loads, shows nor raises events.
class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded ad; does nothing (but log) when it is not loaded.
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    AdEvent<> onAdLoaded;
    AdEvent<const std::string&> onAdFailedToLoad;
};

}  // namespace mirewind::ads
