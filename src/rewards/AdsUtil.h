#pragma once

#include <string>

#include "platform/ads/AdRequest.h"
#include "platform/ads/ShowOptions.h"
#include "platform/ads/ShowResult.h"

namespace mirewind {

// The game's one way to its two ad networks. Devices set to Japanese or Chinese use both the
// ad-request network and the video-ad network; every other device only the video-ad network.
// The identifiers come from the "ads" section of the settings.
//
// The ad-request network's events come from a thread of its own (the run's network raises
// them on the main thread at the frame's arrival point); the handlers here only
// log, except HandleInterstitialLoaded, which shows the held interstitial (the network's Show
// may be called from any thread). Every other operation reads the running engine and belongs
// on the main thread: a listener on the network's thread that wants one hands it over first.
class AdsUtil {
  public:
    AdsUtil() = delete;

    static void Initialize();
    static bool IsNotGDPR();
    static ads::AdRequest CreateAdRequest();

    static void RequestRewardedVideoTreasure();
    static void RequestRewardedVideoGameOver();
    static bool AnyAdsReady();
    // Which network the next rewarded video is shown on: true means the ad-request network.
    static bool UseRequestNetwork();

    static bool IsInterstitialLoaded();
    // Replaces the held interstitial with a new one; it shows itself once it has loaded.
    static void RequestInterstitial();

    static void ShowVideoAdTreasure(ads::ShowOptions options);
    static void ShowVideoAdGameOver(ads::ShowOptions options);

    // The log line of a video-ad network's outcome, the same wherever a video was shown from.
    static void LogVideoResult(ads::ShowResult result);

    static void HandleRewardBasedVideoLoaded();
    static void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    static void HandleInterstitialLoaded();
    static void HandleInterstitialFailedToLoad(const std::string& message);
};

}  // namespace mirewind
