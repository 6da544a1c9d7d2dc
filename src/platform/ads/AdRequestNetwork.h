#pragma once

#include <memory>
#include <string>

#include "platform/ads/InterstitialAd.h"
#include "platform/ads/RewardedVideoAd.h"

namespace mirewind::ads {

// The ad-request network: started with an application identifier, it loads ads by sending an
// ad request for an ad unit. Its operations may be called from any thread; it reports on a
// thread of its own.
class AdRequestNetwork {
  public:
    virtual ~AdRequestNetwork() = default;

    virtual void Initialize(const std::string& applicationId) = 0;
    virtual bool IsInitialized() const = 0;

    // The one rewarded video of the network.
    virtual RewardedVideoAd& RewardedVideo() = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
};

}  // namespace mirewind::ads
