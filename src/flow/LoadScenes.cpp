#include "flow/LoadScenes.h"

#include <fmt/format.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberFormat.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/BundleCatalogue.h"
#include "platform/engine/bundle/BundleLoadOperation.h"
#include "platform/engine/bundle/BundleLoader.h"
#include "platform/engine/net/WebRequest.h"

namespace mirewind {

using engine::Log;

namespace {

// Whether the bundle, or one it depends on, ended its last download with an error.
bool AnyDownloadFailed(const engine::BundleLoader& loader, const std::string& bundle) {
    if (!loader.DownloadError(bundle).empty())
        return true;
    if (const auto& catalogue = loader.Catalogue())
        for (const auto& dependency : catalogue->AllDependenciesOf(bundle))
            if (!loader.DownloadError(dependency).empty())
                return true;
    return false;
}

}  // namespace

MW_REGISTER(LoadScenes) {
    type.Field("sceneAssetBundle", &LoadScenes::sceneAssetBundle)
        .Field("sceneName", &LoadScenes::sceneName)
        .Field("progressImage", &LoadScenes::progressImage)
        .Field("progressText", &LoadScenes::progressText)
        .Operation("OnProgress", &LoadScenes::OnProgress)
        .NamedRoutine("StartAsync", &LoadScenes::StartAsync);
}

std::string LoadScenes::WebServerBase() {
    return "http://" + engine::Runtime::Current().GetSettings().GetString(kWebServerHostSetting) +
           "/bundles/mirewind";
}

std::string LoadScenes::CloudStorageBase() {
    return engine::Runtime::Current().GetSettings().GetString(kCloudStorageSetting);
}

void LoadScenes::OnFirstEnabled() {
    StartRoutine(StartAsync(), "StartAsync");
}

engine::Routine LoadScenes::StartAsync() {
    Log::Info("DownloadHostingInfo()");
    auto hostingInfo = engine::WebRequest::Get(WebServerBase() + kHostingInfoFile);
    while (!hostingInfo->IsDone()) {
        Log::Info(fmt::format("www:{}", hostingInfo->Progress()));
        co_await engine::Wait::frame();
    }
    // Only whether the file could be fetched matters; what it says is not read.
    const bool allowVornel = hostingInfo->Error().empty();
    if (!allowVornel)
        Log::Info("vornel.txt not found on server");
    hostingInfo.reset();

    co_await Initialize(allowVornel);
    co_await InitializeLevelAsync(sceneName, false);
}

void LoadScenes::InitializeSourceURL(bool allowVornel) {
    runtime().Service<engine::BundleLoader>().SetSourceURL(allowVornel ? WebServerBase()
                                                                       : CloudStorageBase());
}

engine::Routine LoadScenes::Initialize(bool allowVornel) {
    Log::Info("initialize()");
    runtime().GetWorld().KeepAcrossScenes(gameObject());
    InitializeSourceURL(allowVornel);
    auto operation = runtime().Service<engine::BundleLoader>().Initialize();
    // A frame loop rather than a predicate wait: with GCC 12 a predicate closure that owned the
    // operation let go of it while the routine still waited on it.
    while (operation && !operation->IsDone())
        co_await engine::Wait::frame();
}

engine::Routine LoadScenes::InitializeLevelAsync(std::string levelName, bool isAdditive) {
    Log::Info("initializeLevelAsync()");
    const double start = runtime().GetTime().RealTimeSinceStart();
    auto& loader = runtime().Service<engine::BundleLoader>();
    auto operation = loader.LoadLevelAsync(sceneAssetBundle, levelName, isAdditive);
    loader.SetProgressListener(
        [self = engine::Ref<LoadScenes>(this), &loader, bundle = sceneAssetBundle](float f) {
            // A download that has just failed reports itself complete; the bar stays where the
            // transfer left it.
            if (LoadScenes* s = self.Get(); s && !AnyDownloadFailed(loader, bundle))
                s->OnProgress(f);
        });
    if (!operation)
        co_return;
    while (!operation->IsDone())
        co_await engine::Wait::frame();
    // A load that failed is said as such: the scene did not come.
    if (!operation->Error().empty()) {
        Log::Error(fmt::format("Loading scene {} from {} failed: {}", levelName, sceneAssetBundle,
                               operation->Error()));
        co_return;
    }
    const double seconds = runtime().GetTime().RealTimeSinceStart() - start;
    Log::Info(fmt::format("Finished loading scene {} in {} seconds", levelName,
                          static_cast<float>(seconds)));
}

void LoadScenes::OnProgress(float f) {
    if (engine::Image* image = progressImage.Get())
        image->transform().SetLocalScale({f, 1.0f, 1.0f});
    engine::Text::SetText(progressText, engine::NumberFormat::Percent(f, 2));
}

}  // namespace mirewind
