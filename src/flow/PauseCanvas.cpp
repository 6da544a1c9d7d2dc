/*
 * Shows global game variables as text. They are read again on every frame and not cached here, so
 * a change made elsewhere, or by the test button, appears without the canvas being told.
 */
#include "flow/PauseCanvas.h"

#include <string>

#include "core/ACUtil.h"
#include "core/TextFormat.h"
#include "platform/engine/Registry.h"

namespace mirewind {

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
    // Fills the texts at once, so they do not keep the scene's placeholder content until the first
    // OnFrame.
    UpdateTexts();
}

void PauseCanvas::OnFrame() {
    UpdateTexts();
}

void PauseCanvas::UpdateTexts() {
    engine::Text::SetText(lvMagazineText,
                          TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_MAGAZINE)));
    engine::Text::SetText(lvPowerText,
                          TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_FIRE_POWER)));
    engine::Text::SetText(lvSpeedText,
                          TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_SPEED)));
    engine::Text::SetText(lvStaminaText,
                          TextFormat::Level(ACUtil::GetGlobalInt(ACUtil::GVAR_LV_STAMINA)));
    engine::Text::SetText(
        debug, TextFormat::Plain(ACUtil::GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER)));
}

// The first three calls add on every press, so two presses ask for 20 premium coins, 100 coins and
// 20 more of GVAR_INVENTORY_EX_LIFE. The cleared stage is overwritten instead and stays at 6.
void PauseCanvas::OnClickDebug() {
    ACUtil::IncreasePremiumCoin(10);
    ACUtil::IncreaseCoin(50);
    ACUtil::IncreaseGlobalVar(ACUtil::GVAR_INVENTORY_EX_LIFE, 10);
    ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, kAllStagesCleared);
}

}  // namespace mirewind
