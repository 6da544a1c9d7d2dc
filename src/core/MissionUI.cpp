/*
 * Builds the mission panel's rows from the progress record and hands claims over to it. Open
 * removes the old rows, makes sure a record exists and fills the slots in list order. A row's
 * button leads back to Claim, which lets the record pay and then calls Open again, so the rows
 * show the new goals and order.
 */
#include "core/MissionUI.h"

#include <string>
#include <vector>

#include "core/AdsForMission.h"
#include "core/MissionBase.h"
#include "core/MissionEntry.h"
#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"

namespace mirewind {

using engine::GameObject;
using engine::Log;

MW_REGISTER(MissionUI) {
    type.Field("missionPlace", &MissionUI::missionPlace)
        .Field("missionEntryPrefab", &MissionUI::missionEntryPrefab)
        .Field("addMissionButtonPrefab", &MissionUI::addMissionButtonPrefab)
        .Operation("Open", &MissionUI::Open)
        .Operation("Close", &MissionUI::Close);
}

void MissionUI::Open() {
    gameObject().SetActive(true);
    engine::RectTransform* place = missionPlace.Get();
    if (!place) {
        Log::Warning("MissionUI \"{}\": no missionPlace to put the rows in", gameObject().Path());
        return;
    }
    GameObject& container = place->gameObject();
    ClearRows(container);

    // The rows take their missions and progress from the record, so it must exist before the loop
    // starts.
    if (!PlayerData::instance())
        PlayerData::Create();
    // A copy: filling a row reads the record, and nothing here may change the list under us.
    const PlayerData::MissionList missions = PlayerData::instance()->missions;

    engine::World& world = runtime().GetWorld();
    // With two missions, slots 0 and 1 get mission rows and slot 2 the placeholder. A fourth
    // mission has no row until a claim moves it forward.
    for (int slot = 0; slot < kShownSlots; ++slot) {
        if (static_cast<size_t>(slot) < missions.size()) {
            MissionEntry* prefab = missionEntryPrefab.Get();
            // A missing template skips this slot, and the loop goes on with the next.
            if (!prefab) {
                Log::Warning("MissionUI \"{}\": no missionEntryPrefab for slot {}",
                             gameObject().Path(), slot);
                continue;
            }
            GameObject& row = world.Instantiate(prefab->gameObject(), &container);
            row.SetName(prefab->gameObject().Name() + std::to_string(slot));
            if (MissionEntry* entry = row.GetComponent<MissionEntry>())
                entry->FillWithMission(missions[slot], this);
        } else {
            AdsForMission* prefab = addMissionButtonPrefab.Get();
            if (!prefab) {
                Log::Warning("MissionUI \"{}\": no addMissionButtonPrefab for slot {}",
                             gameObject().Path(), slot);
                continue;
            }
            GameObject& row = world.Instantiate(prefab->gameObject(), &container);
            row.SetName(prefab->gameObject().Name() + std::to_string(slot));
            if (AdsForMission* offer = row.GetComponent<AdsForMission>())
                offer->missionUI = engine::Ref<MissionUI>(this);
        }
    }
}

void MissionUI::ClearRows(GameObject& place) {
    // The old rows go at the end of the frame. Until then they must neither take a second
    // click (a claim would be paid twice) nor stand in the container beside the new rows.
    const std::vector<std::shared_ptr<GameObject>> rows = place.Children();
    // The loop runs over a copy of the child list, because detaching a row changes the container's
    // own list.
    for (const auto& row : rows) {
        row->SetActive(false);
        row->SetParent(nullptr, false);
        runtime().GetWorld().Destroy(*row);
    }
}

// Reached from the click listener of a row that Open then removes. Since rows are destroyed at the
// end of the frame, the listener and the mission it holds last until this returns.
void MissionUI::Claim(const std::shared_ptr<MissionBase>& mission) {
    PlayerData* record = PlayerData::instance();
    if (!record) {
        Log::Warning("MissionUI \"{}\": no progress record to claim a mission from",
                     gameObject().Path());
        return;
    }
    // The record moves the claimed mission to the end of its list, so with four missions a
    // different one appears in the rebuilt slot.
    record->ClaimMission(mission);
    Open();
}

void MissionUI::Close() {
    gameObject().SetActive(false);
}

}  // namespace mirewind
