/*
 * Fills one row of the mission panel from a mission and arms its claim button. Whether the mission
 * is complete decides the text colour, whether progress is shown, and whether the button can be
 * used and has a listener. A click plays the sound of the row's container and hands the mission to
 * the panel's Claim, which rebuilds the rows.
 */
#include "core/MissionEntry.h"

#include <string>

#include "core/MissionBase.h"
#include "core/MissionUI.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberFormat.h"
#include "platform/engine/Registry.h"
#include "platform/engine/audio/AudioSource.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(MissionEntry) {
    type.Field("descText", &MissionEntry::descText)
        .Field("rewardText", &MissionEntry::rewardText)
        .Field("coinText", &MissionEntry::coinText)
        .Field("claimButton", &MissionEntry::claimButton)
        .Field("progressText", &MissionEntry::progressText)
        .Field("background", &MissionEntry::background)
        .Field("completedColor", &MissionEntry::completedColor);
}

void MissionEntry::FillWithMission(const std::shared_ptr<MissionBase>& mission, MissionUI* owner) {
    if (!mission) {
        Log::Warning("MissionEntry \"{}\": no mission to show", gameObject().Path());
        return;
    }
    // Read once: the progress is computed live and must not change between the parts of a row.
    const bool complete = mission->isComplete();

    if (engine::Text* desc = descText.Get()) {
        desc->SetText(mission->GetMissionDesc()[0]);
        desc->SetColor(complete ? completedColor : engine::Color::Black());
    }
    if (engine::Text* reward = rewardText.Get())
        reward->SetText(std::to_string(mission->rewardExp));
    if (engine::Text* coin = coinText.Get())
        coin->SetText(engine::NumberFormat::Grouped(mission->rewardCoin));
    if (engine::Text* progress = progressText.Get()) {
        // Set both ways, so a row filled again with an incomplete mission gets its progress text
        // back.
        progress->gameObject().SetActive(!complete);
        if (!complete) {
            progress->SetText(std::to_string(mission->GetProgressValue()) + " / " +
                              std::to_string(mission->countMax));
        }
    }

    engine::Button* button = claimButton.Get();
    if (!button)
        return;
    button->SetInteractable(complete);
    // Removed before the early return, so that a row refilled with an incomplete mission also
    // loses its earlier claim.
    button->RemoveAllListeners();
    if (!complete)
        return;
    engine::Ref<MissionEntry> self(this);
    engine::Ref<MissionUI> panel(owner);
    // The row and panel are held by Ref and checked at the click, as either may be gone by then;
    // the shared pointer keeps the mission itself alive.
    button->AddListener([self, panel, mission] {
        Log::Info("play");
        // The sound comes before the claim, because the claim rebuilds the rows and this one may
        // not outlast it.
        if (MissionEntry* row = self.Get()) {
            if (engine::GameObject* container = row->gameObject().Parent()) {
                if (auto* sound = container->GetComponent<engine::AudioSource>())
                    sound->Play();
            }
        }
        if (MissionUI* ui = panel.Get())
            ui->Claim(mission);
    });
}

}  // namespace mirewind
