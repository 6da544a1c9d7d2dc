#pragma once

#include <string>

#include "platform/ads/ShowResult.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

class MissionUI;

// The placeholder row of an empty mission slot: it offers a rewarded video while the record
// has room for a mission and the video-ad network has a video ready. Before any progress record
// exists the offer stays hidden. Watching the video grants nothing yet.
class AdsForMission : public engine::Component {
    MW_REFLECTED(AdsForMission, engine::Component)
  public:
    // Set by the panel that created the row.
    engine::Ref<MissionUI> missionUI;
    engine::Ref<engine::Text> newMissionText;
    engine::Ref<engine::Button> adsButton;
    std::string adsPlacementId = "rewardedVideo";
    bool adsRewarded = true;

    // Shows the placement's video when it is ready; otherwise nothing.
    void ShowAds();
    void AddNewMission();

  protected:
    void OnEnabled() override;

  private:
    void SetOfferShown(bool shown);
};

}  // namespace mirewind
