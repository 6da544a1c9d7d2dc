/*
 * Downloads one asset bundle, holds it and serves assets out of it. OnFirstEnabled starts
 * DownloadRoutine, which readies the cache, polls the download once per frame, takes the bundle
 * and loads the next scene. From then on LoadBundle and LoadFrom answer from the held bundle, and
 * before that they log an error and return null. Unload ends the keeper's life along with the
 * bundle.
 */
#include "flow/LegacyAssetBundleManager.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberFormat.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeInfo.h"
#include "platform/engine/bundle/CachedDownload.h"
#include "platform/engine/bundle/DownloadCache.h"

namespace mirewind {

using engine::Log;

namespace {

// The device's sleep timeouts: never sleep, and whatever the phone is set to.
constexpr int kNeverSleep = -1;
constexpr int kSystemSleepSetting = -2;

}  // namespace

MW_REGISTER(LegacyAssetBundleManager) {
    type.Field("progress", &LegacyAssetBundleManager::progress)
        .Field("url", &LegacyAssetBundleManager::url)
        .Field("version", &LegacyAssetBundleManager::version)
        .Field("quit", &LegacyAssetBundleManager::quit)
        .Operation("StartDownload", &LegacyAssetBundleManager::StartDownload)
        .Operation("OnClickQuit", &LegacyAssetBundleManager::OnClickQuit)
        .Operation("Unload", &LegacyAssetBundleManager::Unload);
}

void LegacyAssetBundleManager::OnCreated() {
    // Done at creation, before the routine can change scenes, because the bundle is held by this
    // object.
    runtime().GetWorld().KeepAcrossScenes(gameObject());
}

void LegacyAssetBundleManager::OnFirstEnabled() {
    StartDownload();
}

void LegacyAssetBundleManager::StartDownload() {
    StartRoutine(DownloadRoutine(), "DownloadRoutine");
}

void LegacyAssetBundleManager::Show(std::string text) {
    engine::Text::SetText(progress, std::move(text));
}

engine::Routine LegacyAssetBundleManager::DownloadRoutine() {
    engine::Device& device = runtime().GetDevice();
    // With a bundle already held, a further StartDownload skips the download and goes straight to
    // loading the scene.
    if (!assetBundle) {
        device.SetSleepTimeout(kNeverSleep);
        auto& cache = runtime().Service<engine::DownloadCache>();
        cache.SetLimit(kCacheLimitBytes);
        // Overwrites any url given by the scene data with the one from the settings.
        url = runtime().GetSettings().GetString(kUrlSetting);
        Log::Info("www:" + url);
        Show("wait for cache to become ready");
        // The download is not created until the cache reports ready; giving up a frame each round
        // keeps the game running meanwhile.
        while (!cache.Ready())
            co_await engine::Wait::frame();

        download = engine::CachedDownload::ByVersion(url, static_cast<std::uint32_t>(version));
        bool interrupted = false;
        // Ends when the download is done, reports an error or loses the network. Progress is a
        // fraction, so 0.4567 shows as 45.7%.
        while (!download->IsDone() && download->Error().empty()) {
            Show(engine::NumberFormat::Fixed(download->Progress() * 100.0, 1) + "%");
            // Checked separately so that a lost connection ends the wait even if the download
            // itself reports no error.
            if (device.Reachability() == engine::NetworkReachability::NotReachable) {
                interrupted = true;
                break;
            }
            co_await engine::Wait::frame();
        }

        // An error on a download that also counts as done does not enter here; it goes on to the
        // bundle check below.
        if ((!download->Error().empty() && !download->IsDone()) || interrupted) {
            // A lost connection may leave no error text, in which case only the screen message
            // tells of it.
            if (!download->Error().empty())
                Log::Error(download->Error());
            Show("download error");
            if (engine::Button* button = quit.Get())
                button->gameObject().SetActive(true);
            // The player is left with the quit button; the screen may sleep again meanwhile.
            device.SetSleepTimeout(kSystemSleepSetting);
            co_return;
        }
        // A finished download can still yield no bundle. The sleep setting is restored here too,
        // as on each way out of the routine.
        if (!download->Bundle()) {
            Show("assetbundle is null");
            device.SetSleepTimeout(kSystemSleepSetting);
            co_return;
        }
        Show("Loading...");
        // The bundle is taken before the download is released, so that the keeper's own reference
        // keeps it alive.
        assetBundle = download->Bundle();
        download.reset();
    }
    Log::Info(std::string("loaded:") + (assetBundle ? "False" : "True"));
    device.SetSleepTimeout(kSystemSleepSetting);
    runtime().Scenes().LoadScene(kNextScene);
}

std::shared_ptr<engine::Asset> LegacyAssetBundleManager::LoadBundle(const engine::TypeInfo& kind,
                                                                    std::string_view assetName,
                                                                    std::string_view assetPath) {
    (void)assetPath;
    if (!assetBundle) {
        Log::Error("AssetBundle is Null");
        return nullptr;
    }
    // The kind goes into the lookup because the typed LoadBundle casts the result to it without a
    // check of its own.
    auto asset = assetBundle->LoadAsset(assetName, kind);
    if (!asset) {
        Log::Error("Asset not found at assetName " + std::string(assetName));
        return nullptr;
    }
    return asset;
}

// Static, so a caller can pass a keeper pointer that may be null without testing it first.
std::shared_ptr<engine::Asset> LegacyAssetBundleManager::LoadFrom(LegacyAssetBundleManager* keeper,
                                                                  const engine::TypeInfo& kind,
                                                                  std::string_view assetName,
                                                                  std::string_view assetPath) {
    if (keeper)
        return keeper->LoadBundle(kind, assetName, assetPath);
    Log::Error("AssetBundle is Null");
    return nullptr;
}

void LegacyAssetBundleManager::OnClickQuit() {
    Log::Info("OnClickQuit");
    runtime().GetDevice().RequestQuit();
}

void LegacyAssetBundleManager::Unload() {
    if (assetBundle) {
        // The bundle is unloaded while the pointer still holds it. Clearing the pointer afterwards
        // makes a later LoadBundle return null instead of using an unloaded bundle.
        assetBundle->Unload(true);
        assetBundle.reset();
    }
    runtime().GetWorld().Destroy(gameObject());
}

}  // namespace mirewind
