#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind {

class AdsForMission;
class MissionBase;
class MissionEntry;

// The mission panel: one row for each of the first three missions of the progress record,
// and a placeholder row for each of those slots the record has no mission for. Rows exist only
// while the panel is open and are rebuilt on every Open and after every claim.
class MissionUI : public engine::Component {
    MW_REFLECTED(MissionUI, engine::Component)
  public:
    static constexpr int kShownSlots = 3;

    // The container the rows are created under; its sound plays when a mission is claimed.
    engine::Ref<engine::RectTransform> missionPlace;
    engine::Ref<MissionEntry> missionEntryPrefab;
    engine::Ref<AdsForMission> addMissionButtonPrefab;

    // Shows the panel and rebuilds its rows. Each row is named after its template with the
    // slot number appended ("MissionRow0"), so that scene data and tests can tell rows apart.
    // Without a progress record yet, the record is created first.
    void Open();
    // Pays the mission through the progress record, then rebuilds the rows.
    void Claim(const std::shared_ptr<MissionBase>& mission);
    void Close();

  private:
    void ClearRows(engine::GameObject& place);
};

}  // namespace mirewind
