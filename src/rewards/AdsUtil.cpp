/*
 * Starts two ad networks, requests rewarded videos and interstitials from them, and picks which
 * network shows the next rewarded video. The system language gates the ad-request network:
 * Initialize and both kinds of request stop early when IsNotGDPR is false, while the video network
 * is used regardless. Ad identifiers and test devices are read from the settings each time they
 * are needed. An interstitial goes from RequestInterstitial into a mutex-guarded holder owned by
 * the runtime, and its loaded event shows it from there. Initialize has to run before ads are
 * requested or shown.
 */
#include "rewards/AdsUtil.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/ads/RequestAds.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

namespace {

using engine::Log;

constexpr std::string_view kTreasurePlacement = "rewardedVideo";
constexpr std::string_view kGameOverPlacement = "rewardedGameover";
constexpr std::string_view kEmulatorMarker = "SIMULATOR";

// The key every listener of this service is registered under, so that starting the service
// once per scene still leaves one listener per event.
const int kListenerTag = 0;
const void* const kListener = &kListenerTag;

// The interstitial a runtime holds until its next request. Guarded: the network's loaded event
// reads it on the network's thread while the main thread may be replacing it. Shared with the
// event's listener, which may outlive the runtime on the network's thread.
struct HeldAd {
    std::mutex mutex;
    std::shared_ptr<ads::InterstitialAd> ad;

    // Returns a copy of the pointer, so the caller can use the ad after the lock is released and
    // the ad stays alive even if the main thread replaces it meanwhile. The result is null until a
    // first interstitial has been requested.
    std::shared_ptr<ads::InterstitialAd> Get() {
        std::lock_guard lock(mutex);
        return ad;
    }
};

// The holder sits behind a shared pointer so that listeners can keep a weak one and find out
// whether the runtime has already dropped it.
struct HeldInterstitialService {
    std::shared_ptr<HeldAd> held = std::make_shared<HeldAd>();
};

std::shared_ptr<HeldAd> Held() {
    return engine::Runtime::Current().Service<HeldInterstitialService>().held;
}

// Takes the holder as an argument instead of looking it up through the runtime, which belongs to
// the main thread.
void ShowWhenLoaded(const std::shared_ptr<HeldAd>& held) {
    Log::Info("intersttitial loaded");
    // Runs on the network's thread; the network's Show may be called from any thread.
    auto ad = held->Get();
    if (ad && ad->IsLoaded()) {
        Log::Info("interstitial loaded");
        ad->Show();
    } else {
        Log::Info("interstitial not loaded");
    }
}

// A missing key, a value that is not a string and an empty string end the same way: one error in
// the log and an empty result, which the callers pass on to the network.
std::string Identifier(std::string_view key) {
    const engine::Settings& settings = engine::Runtime::Current().GetSettings();
    const auto* j = settings.Find(key);
    if (!j || !j->is_string() || j->get<std::string>().empty()) {
        Log::Error("settings: {} should name an ad identifier; the ad service goes without it",
                   key);
        return {};
    }
    return j->get<std::string>();
}

bool IsDeviceId(const std::string& id) {
    if (id.size() != 32)
        return false;
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold. Upper and lower case digits both pass; 31 digits have already failed on the length.
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::vector<std::string> TestDevices() {
    std::vector<std::string> devices;
    const auto* j = engine::Runtime::Current().GetSettings().Find("ads.testDevices");
    if (!j || !j->is_array()) {
        Log::Warning(
            "settings: ads.testDevices should be a list of device identifiers; no "
            "device gets test ads");
        return devices;
    }
    for (const auto& entry : *j) {
        // The type test has to stay first, since get would throw on an entry such as a number. A
        // bad entry costs only itself: with the marker, a number and a 32-digit identifier in the
        // list, two devices are returned.
        if (entry.is_string() &&
            (entry.get<std::string>() == kEmulatorMarker || IsDeviceId(entry.get<std::string>())))
            devices.push_back(entry.get<std::string>());
        else
            Log::Warning(
                "settings: ads.testDevices: {} is neither \"{}\" nor 32 hexadecimal digits; "
                "skipped",
                entry.dump(), kEmulatorMarker);
    }
    return devices;
}

// Shared by the treasure and game-over requests, which differ only in the settings key of their ad
// unit. Both load into the network's one rewarded video object, the one Initialize listens to.
void LoadRewardedVideo(std::string_view unitKey) {
    // The ad-request network must never be asked for ads on a device it is not used on, not
    // even by the loading screen's game-over request.
    if (!AdsUtil::IsNotGDPR())
        return;
    engine::Runtime::Current().Service<ads::RequestAds>().Network().RewardedVideo().LoadAd(
        AdsUtil::CreateAdRequest(), Identifier(unitKey));
}

}  // namespace

void AdsUtil::Initialize() {
    ads::VideoAdNetwork& video = engine::Runtime::Current().Service<ads::VideoAds>().Network();
    if (video.IsSupported())
        video.Initialize(Identifier("ads.gameId"), false);
    // Past this point only the ad-request network is set up, so on other devices it is neither
    // initialized nor listened to.
    if (!IsNotGDPR())
        return;

    ads::AdRequestNetwork& network =
        engine::Runtime::Current().Service<ads::RequestAds>().Network();
    network.Initialize(Identifier("ads.applicationId"));
    // Listening before the first load: the network reports on its own thread and could
    // otherwise report before anyone listens.
    ads::RewardedVideoAd& rewarded = network.RewardedVideo();
    rewarded.onAdLoaded.Listen(kListener, [] { HandleRewardBasedVideoLoaded(); });
    rewarded.onAdFailedToLoad.Listen(
        kListener, [](const std::string& message) { HandleRewardBasedVideoFailedToLoad(message); });
    RequestRewardedVideoTreasure();
}

// Decides by the system language alone, not by where the device is: Japanese and the three Chinese
// settings give true, while English or an unknown language gives false.
bool AdsUtil::IsNotGDPR() {
    switch (engine::Runtime::Current().GetDevice().Language()) {
        case engine::SystemLanguage::Japanese:
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseTraditional:
        case engine::SystemLanguage::ChineseSimplified:
            return true;
        default:
            return false;
    }
}

ads::AdRequest AdsUtil::CreateAdRequest() {
    ads::AdRequest request;
    // The list is built anew for each request, so its strings can be moved out, and a bad settings
    // entry is warned about again on every request.
    for (auto& device : TestDevices())
        request.AddTestDevice(std::move(device));
    request.AddKeyword("game");
    request.TagForChildDirectedTreatment(false);
    request.AddExtra("color_bg", "9B30FF");
    return request;
}

void AdsUtil::RequestRewardedVideoTreasure() {
    LoadRewardedVideo("ads.units.treasureVideo");
}

void AdsUtil::RequestRewardedVideoGameOver() {
    LoadRewardedVideo("ads.units.gameOverVideo");
}

bool AdsUtil::AnyAdsReady() {
    if (engine::Runtime::Current().Service<ads::VideoAds>().Network().IsReady())
        return true;
    return engine::Runtime::Current()
        .Service<ads::RequestAds>()
        .Network()
        .RewardedVideo()
        .IsLoaded();
}

// The video network has to be ready to be chosen at all. If it is not, the answer is true without
// asking whether the other network has a video loaded; AnyAdsReady is the call that tells whether
// there is anything to show.
bool AdsUtil::UseRequestNetwork() {
    if (!engine::Runtime::Current().Service<ads::VideoAds>().Network().IsReady()) {
        Log::Info("video ad network not ready: ad-request network selected");
        return true;
    }
    const bool requestLoaded =
        engine::Runtime::Current().Service<ads::RequestAds>().Network().RewardedVideo().IsLoaded();
    if (requestLoaded) {
        // Chance decides only when both networks have a video; with just the video network ready,
        // no random number is drawn and the answer is false.
        if (engine::Runtime::Current().GetRandom().Range(0, 2) == 0) {
            Log::Info("ad-request network selected");
            return true;
        }
        Log::Info("ad-request network not selected");
    }
    Log::Info("video ad network selected; rewarded video loaded: {}",
              requestLoaded ? "True" : "False");
    return false;
}

bool AdsUtil::IsInterstitialLoaded() {
    auto held = Held()->Get();
    return held && held->IsLoaded();
}

void AdsUtil::RequestInterstitial() {
    if (!IsNotGDPR())
        return;
    const std::string unit = Identifier("ads.units.interstitial");
    std::shared_ptr<HeldAd> held = Held();
    std::shared_ptr<ads::InterstitialAd> fresh;
    {
        // Destroying the old ad and storing the new one happen under one lock, so a loaded event
        // on the network's thread cannot pick up the destroyed ad from the holder in between.
        std::lock_guard lock(held->mutex);
        if (held->ad)
            held->ad->Destroy();
        held->ad =
            engine::Runtime::Current().Service<ads::RequestAds>().Network().CreateInterstitial(
                unit);
        // The copy lets the listeners and the load be set up after the lock is released.
        // ShowWhenLoaded takes the same mutex, which is not recursive, so a loaded event raised
        // from inside LoadAd would deadlock if the lock were still held.
        fresh = held->ad;
    }
    // Weakly: the held ad keeps its listeners, which must not keep the holder.
    fresh->onAdLoaded.Listen(kListener, [weak = std::weak_ptr<HeldAd>(held)] {
        // Once the runtime has let go of the holder this yields null, and a late event does
        // nothing.
        if (auto holder = weak.lock())
            ShowWhenLoaded(holder);
    });
    fresh->onAdFailedToLoad.Listen(
        kListener, [](const std::string& message) { HandleInterstitialFailedToLoad(message); });
    // Loading comes last, so that neither outcome can be reported before its listener is in place.
    fresh->LoadAd(CreateAdRequest());
}

void AdsUtil::ShowVideoAdTreasure(ads::ShowOptions options) {
    engine::Runtime::Current().Service<ads::VideoAds>().Network().Show(
        std::string(kTreasurePlacement), std::move(options));
}

void AdsUtil::ShowVideoAdGameOver(ads::ShowOptions options) {
    engine::Runtime::Current().Service<ads::VideoAds>().Network().Show(
        std::string(kGameOverPlacement), std::move(options));
}

// Only writes the log: even for Finished no reward is given here.
void AdsUtil::LogVideoResult(ads::ShowResult result) {
    switch (result) {
        case ads::ShowResult::Failed:
            Log::Error("Video failed to show");
            break;
        case ads::ShowResult::Skipped:
            Log::Warning("Video was skipped - Do NOT reward the player");
            break;
        case ads::ShowResult::Finished:
            Log::Info("Video completed - Offer a reward to the player");
            break;
    }
}

void AdsUtil::HandleRewardBasedVideoLoaded() {
    Log::Info("rewarded video loaded");
}

void AdsUtil::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    Log::Info("rewarded video failed to load: {}", message);
}

// Does the same as the listener set in RequestInterstitial, but finds the holder through the
// current runtime.
void AdsUtil::HandleInterstitialLoaded() {
    ShowWhenLoaded(Held());
}

void AdsUtil::HandleInterstitialFailedToLoad(const std::string& message) {
    Log::Info("intersttitial failed to load:{}", message);
}

}  // namespace mirewind
