#include "flow/PauseCanvas.h"

#include <string>

#include "core/ACUtil.h"
#include "core/TextFormat.h"
#include "platform/engine/Registry.h"

namespace mirewind {

namespace {

void Show(const engine::Ref<engine::Text>& text, std::string value) {
    if (engine::Text* t = text.Get())
        t->SetText(std::move(value));
}

}  // namespace

MW_REGISTER(PauseCanvas) {
    type.Field("lvMagazineText", &PauseCanvas::lvMagazineText)
        .Field("lvPowerText", &PauseCanvas::lvPowerText)
        .Field("lvSpeedText", &PauseCanvas::lvSpeedText)
        .Field("lvStaminaText", &PauseCanvas::lvStaminaText)
        .Field("debug", &PauseCanvas::debug)
        .Operation("UpdateTexts", &PauseCanvas::UpdateTexts)
        .Operation("OnClickDebug", &PauseCanvas::OnClickDebug);
}

void PauseCanvas::OnFirstEnabled() {
    UpdateTexts();
}

void PauseCanvas::OnFrame() {
    UpdateTexts();
}

void PauseCanvas::UpdateTexts() {
    Show(lvMagazineText, TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_MAGAZINE)));
    Show(lvPowerText, TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_FIRE_POWER)));
    Show(lvSpeedText, TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_SPEED)));
    Show(lvStaminaText, TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_STAMINA)));
    Show(debug, TextFormat::Plain(ACUtil::GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER)));
}

void PauseCanvas::OnClickDebug() {
    ACUtil::IncreasePremiumCoin(10);
    ACUtil::IncreaseCoin(50);
    ACUtil::IncreaseGlobalVar(ACUtil::GVAR_INVENTORY_EX_LIFE, 10);
    ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, kAllStagesCleared);
}

}  // namespace mirewind
