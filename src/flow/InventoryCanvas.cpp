/*
 * Copies the player's global variables into the text fields every frame. Code that changes a
 * balance therefore has nobody to notify: the next frame shows the new value. The canvas keeps no
 * amounts of its own.
 */
#include "flow/InventoryCanvas.h"

#include <string>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "core/TextFormat.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

MW_REGISTER(InventoryCanvas) {
    type.Field("coinText", &InventoryCanvas::coinText)
        .Field("premiumText", &InventoryCanvas::premiumText)
        .Field("ammoText", &InventoryCanvas::ammoText)
        .Field("exLifeText", &InventoryCanvas::exLifeText)
        .Field("debugText", &InventoryCanvas::debugText)
        .Operation("Debug", &InventoryCanvas::Debug);
}

void InventoryCanvas::OnFirstEnabled() {
    // The object has to survive scene changes for the display to carry on, since its OnFrame does
    // the refreshing.
    runtime().GetWorld().KeepAcrossScenes(gameObject());
    // Loads the progress record for the screens that follow; nothing of it is shown here.
    PlayerData::Create();
}

void InventoryCanvas::OnFrame() {
    engine::Text::SetText(coinText,
                          TextFormat::Grouped(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN)));
    engine::Text::SetText(
        premiumText, TextFormat::Grouped(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM)));
    engine::Text::SetText(ammoText,
                          TextFormat::Grouped(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO)));
    engine::Text::SetText(exLifeText,
                          TextFormat::Plain(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE)));
    // Shows the selected stage number, not an inventory amount.
    engine::Text::SetText(
        debugText, TextFormat::Plain(ACUtil::GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER)));
}

// Changes the stored balances only; the texts follow at the next OnFrame.
void InventoryCanvas::Debug() {
    ACUtil::IncreasePremiumCoin(10);
    ACUtil::IncreaseCoin(50);
    ACUtil::IncreaseGlobalVar(ACUtil::GVAR_INVENTORY_EX_LIFE, 10);
}

}  // namespace mirewind
