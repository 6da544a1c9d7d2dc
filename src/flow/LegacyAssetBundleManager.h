#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Asset.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

namespace engine {
class CachedDownload;
class TypeInfo;
}  // namespace engine

// The audio-bundle keeper of the download scene: fetches the one audio bundle through the
// download cache, shows how far it got, keeps the bundle for the rest of the run (its object
// survives scene changes) and then opens "Classroom". Sound steps take their clips from it.
class LegacyAssetBundleManager : public engine::Component {
    MW_REFLECTED(LegacyAssetBundleManager, engine::Component)
  public:
    // The cache may use this much disk.
    static constexpr std::uint64_t kCacheLimitBytes = 104'857'600;
    static constexpr const char* kNextScene = "Classroom";
    static constexpr const char* kUrlSetting = "bundles.audioBundleUrl";

    std::shared_ptr<engine::AssetBundle> assetBundle;
    engine::Ref<engine::Text> progress;
    std::string url;
    // Given to the cache with the URL: a kept copy of the same URL and version is used.
    int version = 0;
    // The running download; released once its bundle is taken.
    std::shared_ptr<engine::CachedDownload> download;
    // Hidden until a download fails.
    engine::Ref<engine::Button> quit;

    void StartDownload();
    // The asset `assetName` of `kind` from the held bundle, or nullptr (logged). `assetPath`
    // is the caller's and plays no part in the lookup.
    std::shared_ptr<engine::Asset> LoadBundle(const engine::TypeInfo& kind,
                                              std::string_view assetName,
                                              std::string_view assetPath);
    template <typename T>
    std::shared_ptr<T> LoadBundle(std::string_view assetName, std::string_view assetPath) {
        return std::static_pointer_cast<T>(LoadBundle(T::StaticType(), assetName, assetPath));
    }
    // The lookup of `keeper`, where a missing keeper answers like one without a bundle.
    template <typename T>
    static std::shared_ptr<T> LoadFrom(LegacyAssetBundleManager* keeper, std::string_view assetName,
                                       std::string_view assetPath) {
        return std::static_pointer_cast<T>(LoadFrom(keeper, T::StaticType(), assetName, assetPath));
    }
    static std::shared_ptr<engine::Asset> LoadFrom(LegacyAssetBundleManager* keeper,
                                                   const engine::TypeInfo& kind,
                                                   std::string_view assetName,
                                                   std::string_view assetPath);
    void OnClickQuit();
    // Drops the bundle and every asset built from it, then the keeper with its object.
    void Unload();

  protected:
    void OnCreated() override;
    void OnFirstEnabled() override;

  private:
    engine::Routine DownloadRoutine();
    void Show(std::string text);
};

}  // namespace mirewind
