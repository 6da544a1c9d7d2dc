/*
 * Raises the stage counters by hand and shows the effect. The record is changed and saved first,
 * after being created if there is none, and the panel follows, because its rows read their
 * progress from the record.
 */
#include "core/MissionCheat.h"

#include <limits>

#include "core/MissionUI.h"
#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(MissionCheat) {
    type.Field("missionUI", &MissionCheat::missionUI)
        .Operation("CheatClearStage", &MissionCheat::CheatClearStage);
}

namespace {

// Adding one to the int maximum would be undefined.
int OneMore(int value) {
    return value == std::numeric_limits<int>::max() ? value : value + 1;
}

}  // namespace

void MissionCheat::CheatClearStage() {
    PlayerData* record = PlayerData::instance();
    if (!record)
        record = &PlayerData::Create();
    record->clearedStageCount = OneMore(record->clearedStageCount);
    record->totalCleared = OneMore(record->totalCleared);
    record->Save();
    engine::Log::Info("MissionCheat: stages cleared {}, in total {}", record->clearedStageCount,
                      record->totalCleared);
    Refresh();
}

void MissionCheat::Refresh() {
    // A hidden panel is left alone, since Open would switch it on.
    if (MissionUI* panel = missionUI.Get(); panel && panel->gameObject().ActiveInHierarchy())
        panel->Open();
}

}  // namespace mirewind
