#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

// The stage-scene loader: asks the game's own web server whether it hosts the bundles (the
// hosting-info file), points the content-bundle loader at that server or else at the cloud
// storage, and loads a scene out of a scene bundle with a progress bar and percentage. Its
// object survives scene changes, like the loader it drives.
class LoadScenes : public engine::Component {
    MW_REFLECTED(LoadScenes, engine::Component)
  public:
    static constexpr const char* kWebServerHostSetting = "bundles.webServerHost";
    static constexpr const char* kCloudStorageSetting = "bundles.cloudStorageBase";
    static constexpr const char* kHostingInfoFile = "/vornel.txt";

    std::string sceneAssetBundle;
    std::string sceneName;
    // Its horizontal scale is the progress.
    engine::Ref<engine::Image> progressImage;
    engine::Ref<engine::Text> progressText;

    // "http://HOST/bundles/mirewind", with the host from the settings.
    static std::string WebServerBase();
    static std::string CloudStorageBase();

    engine::Routine StartAsync();
    void InitializeSourceURL(bool allowVornel);
    engine::Routine Initialize(bool allowVornel);
    engine::Routine InitializeLevelAsync(std::string levelName, bool isAdditive);
    void OnProgress(float f);

  protected:
    void OnFirstEnabled() override;
};

}  // namespace mirewind
