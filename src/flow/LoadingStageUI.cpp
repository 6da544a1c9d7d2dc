/*
 * Chooses the loading picture once, when the screen is first enabled, and then redraws the bar and
 * percentage from the scene changer's progress on each frame. The picture depends on the previous
 * scene, the selected stage number and the device language. Unset image and text references are
 * passed over.
 */
#include "flow/LoadingStageUI.h"

#include <cmath>

#include "core/ACUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberFormat.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/SceneChanger.h"
#include "rewards/AdsUtil.h"

namespace mirewind {

namespace {

constexpr const char* kEntranceScene = "Entrance";

}  // namespace

MW_REGISTER(LoadingStageUI) {
    type.Field("progressBar", &LoadingStageUI::progressBar)
        .Field("progressText", &LoadingStageUI::progressText)
        .Field("loadingMainImage", &LoadingStageUI::loadingMainImage)
        .Field("stages", &LoadingStageUI::stages)
        .Field("stagesEn", &LoadingStageUI::stagesEn);
}

void LoadingStageUI::OnFirstEnabled() {
    engine::Image* image = loadingMainImage.Get();
    // From any other scene there is no stage to picture, and the early return also skips the video
    // request below.
    if (runtime().Service<framework::SceneChanger>().PreviousSceneName() != kEntranceScene) {
        if (image)
            image->SetEnabled(false);
        return;
    }

    const int stage = ACUtil::GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER);
    const bool japanese = runtime().GetDevice().Language() == engine::SystemLanguage::Japanese;
    const auto& pictures = japanese ? stages : stagesEn;
    const char* field = japanese ? "stages" : "stagesEn";
    // The sign is tested before the cast, because a negative number would become a huge size_t.
    // With 8 entries, stage 7 passes and stage 8 is reported.
    if (stage < 0 || static_cast<size_t>(stage) >= pictures.size()) {
        // A scene without a picture for the stage still loads; the screen just shows none.
        engine::Log::Error("LoadingStageUI: {} has no picture for stage {} ({} entries)", field,
                           stage, pictures.size());
        if (image)
            image->SetEnabled(false);
    } else if (image) {
        image->SetSprite(pictures[static_cast<size_t>(stage)]);
    }
    AdsUtil::RequestRewardedVideoGameOver();
}

void LoadingStageUI::OnFrame() {
    float p = runtime().Service<framework::SceneChanger>().LoadingProgress();
    // A NaN or infinite progress would otherwise reach the bar's scale and the text.
    if (!std::isfinite(p))
        p = 0.0f;
    if (engine::Image* bar = progressBar.Get())
        bar->transform().SetLocalScale({p, 1.0f, 1.0f});
    if (engine::Text* text = progressText.Get())
        text->SetText(engine::NumberFormat::Percent(p, 1));
}

}  // namespace mirewind
