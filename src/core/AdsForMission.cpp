/*
 * Offers a rewarded video in an empty mission slot. Enabling the row hides the offer, then shows
 * it again only if the record has room and the network has a video ready for the placement.
 * ShowAds asks the network once more and starts the video; the result arrives in a callback, which
 * goes on to AddNewMission only for a video that ran to its end.
 */
#include "core/AdsForMission.h"

#include "core/MissionUI.h"
#include "core/PlayerData.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(AdsForMission) {
    type.Field("missionUI", &AdsForMission::missionUI)
        .Field("newMissionText", &AdsForMission::newMissionText)
        .Field("adsButton", &AdsForMission::adsButton)
        .Field("adsPlacementId", &AdsForMission::adsPlacementId)
        .Field("adsRewarded", &AdsForMission::adsRewarded)
        .Operation("ShowAds", &AdsForMission::ShowAds)
        .Operation("AddNewMission", &AdsForMission::AddNewMission);
}

void AdsForMission::OnEnabled() {
    // Hidden before the checks, so that the early return below cannot leave an offer standing from
    // an earlier enabling.
    SetOfferShown(false);
    // Without a record there is nothing to add a mission to; more than two missions fill the
    // slots the offer would add to.
    const PlayerData* record = PlayerData::instance();
    if (!record || record->missions.size() > 2)
        return;
    SetOfferShown(runtime().Service<ads::VideoAds>().Network().IsReady(adsPlacementId));
}

void AdsForMission::SetOfferShown(bool shown) {
    // Either reference may be empty; the other part is still switched.
    if (engine::Button* button = adsButton.Get())
        button->gameObject().SetActive(shown);
    if (engine::Text* caption = newMissionText.Get())
        caption->gameObject().SetActive(shown);
}

void AdsForMission::ShowAds() {
    ads::VideoAdNetwork& network = runtime().Service<ads::VideoAds>().Network();
    // Asked again because time passes between enabling the row and the click, and the video may no
    // longer be ready.
    if (!network.IsReady(adsPlacementId))
        return;
    // The result comes in a later frame; the row may have been rebuilt away by then.
    engine::Ref<AdsForMission> self(this);
    network.Show(adsPlacementId, ads::ShowOptions{[self](ads::ShowResult result) {
                     switch (result) {
                         case ads::ShowResult::Failed:
                             Log::Error("The ad failed to be shown.");
                             break;
                         case ads::ShowResult::Skipped:
                             Log::Info("The ad was skipped before reaching the end.");
                             break;
                         case ads::ShowResult::Finished:
                             if (AdsForMission* row = self.Get())
                                 row->AddNewMission();
                             break;
                     }
                 }});
}

void AdsForMission::AddNewMission() {}

}  // namespace mirewind
