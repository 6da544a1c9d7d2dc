/*
 * Picks the nearest hotspot in the player's reach each frame and mirrors it on a button and its
 * label. OnFrame finds the candidate, Offer keeps it as a handle, and Use acts on that handle
 * without searching again. Outside gameplay or without a player the candidate is null, which hides
 * the button.
 */
#include "platform/framework/HotspotPrompt.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/Hotspot.h"
#include "platform/framework/Hotspots.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/StateHandler.h"

namespace mirewind::framework {

MW_REGISTER(HotspotPrompt) {
    type.Field("button", &HotspotPrompt::button)
        .Field("labelText", &HotspotPrompt::labelText)
        .Operation("Use", &HotspotPrompt::Use);
}

bool HotspotPrompt::Use() {
    Hotspot* hotspot = offered_.Get();
    if (!hotspot)
        return false;
    return hotspot->Use();
}

void HotspotPrompt::OnFrame() {
    Hotspot* nearest = nullptr;
    if (runtime().Service<StateHandler>().IsInGameplay()) {
        if (Player* player = runtime().Service<PlayerSlot>().Player())
            nearest = runtime().Service<Hotspots>().NearestInReach(player->Position());
    }
    Offer(nearest);
}

void HotspotPrompt::Offer(Hotspot* hotspot) {
    // Mostly the same one as in the last frame, or none again: the handle is kept then.
    if (offered_.Get() != hotspot)
        offered_ = hotspot ? engine::Ref<Hotspot>(hotspot) : engine::Ref<Hotspot>();
    // The handle is updated before this check, so Use works even when no button is set; the label
    // is then left alone.
    engine::Button* shownButton = button.Get();
    if (!shownButton)
        return;
    const bool show = hotspot != nullptr;
    if (shownButton->gameObject().ActiveSelf() != show)
        shownButton->gameObject().SetActive(show);
    // With nothing offered the label keeps its last text.
    if (engine::Text* text = labelText.Get(); text && hotspot && text->GetText() != hotspot->label)
        text->SetText(hotspot->label);
}

}  // namespace mirewind::framework
