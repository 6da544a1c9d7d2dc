#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Cutscene.h"

namespace mirewind {

// The title screen: picks the game's language from the device, shows the matching logo and
// answers the start and delete-data buttons.
class TitleUI : public engine::Component {
    MW_REFLECTED(TitleUI, engine::Component)
  public:
    // Run by the start button when content is not downloaded.
    engine::Ref<framework::Cutscene> cutScene;
    engine::Ref<framework::Cutscene> deleteCutScene;
    // True: the start button goes to the download scene instead. The build setting
    // kUseAssetBundleSetting, when present, decides in its place, so one build of the scenes
    // can run with and without a bundle server.
    bool useAssetBundle = false;
    static constexpr const char* kUseAssetBundleSetting = "title.useAssetBundle";
    engine::Ref<engine::GameObject> logoJa;
    engine::Ref<engine::GameObject> logoEn;

    void OnClickStart();
    void OnClickDelete();

  protected:
    void OnFirstEnabled() override;
};

}  // namespace mirewind
