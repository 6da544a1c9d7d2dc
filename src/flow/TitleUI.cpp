/*
 * Sets the language and the logo from the device when first enabled, then acts on two buttons.
 * Start opens the download scene or runs a cutscene, depending on a build setting backed by a
 * field; delete runs a cutscene of its own.
 */
#include "flow/TitleUI.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Languages.h"

namespace mirewind {

namespace {

constexpr const char* kDownloadScene = "DownloadAssetBundle";

// An unset reference is passed over, so a scene may leave out either logo.
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get())
        o->SetActive(shown);
}

// A button whose cutscene the scene left unset has nothing to run: it says so and does
// nothing else.
void RunCutscene(const engine::Ref<framework::Cutscene>& cutscene, const char* field) {
    if (framework::Cutscene* c = cutscene.Get())
        c->Interact();
    else
        engine::Log::Warning("TitleUI: {} is not set; the button does nothing", field);
}

}  // namespace

MW_REGISTER(TitleUI) {
    type.Field("cutScene", &TitleUI::cutScene)
        .Field("deleteCutScene", &TitleUI::deleteCutScene)
        .Field("useAssetBundle", &TitleUI::useAssetBundle)
        .Field("logoJa", &TitleUI::logoJa)
        .Field("logoEn", &TitleUI::logoEn)
        .Operation("OnClickStart", &TitleUI::OnClickStart)
        .Operation("OnClickDelete", &TitleUI::OnClickDelete);
}

void TitleUI::OnFirstEnabled() {
    const bool japanese = runtime().GetDevice().Language() == engine::SystemLanguage::Japanese;
    // Every device language other than Japanese falls to English, and the logos below follow the
    // same choice.
    runtime().Service<framework::Languages>().SetLanguage(
        japanese ? framework::Languages::kJapanese : framework::Languages::kEnglish);
    SetShown(logoJa, japanese);
    SetShown(logoEn, !japanese);
}

void TitleUI::OnClickStart() {
    engine::Log::Info("start");
    // The field serves as the default: with the field true and the setting false, the cutscene
    // runs; with the setting absent, the download scene opens.
    if (runtime().GetSettings().GetBool(kUseAssetBundleSetting, useAssetBundle)) {
        runtime().Scenes().LoadScene(kDownloadScene);
        return;
    }
    RunCutscene(cutScene, "cutScene");
}

void TitleUI::OnClickDelete() {
    RunCutscene(deleteCutScene, "deleteCutScene");
}

}  // namespace mirewind
