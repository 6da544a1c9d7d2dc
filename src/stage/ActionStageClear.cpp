#include "stage/ActionStageClear.h"

#include <algorithm>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/engine/Registry.h"
#include "platform/framework/GameVariable.h"

namespace mirewind {

MW_REGISTER(ActionStageClear) {
    type.Step(framework::Action::kCustomCategory, "StageClear.", "StageClear process.");
}

float ActionStageClear::Run() {
    const int cleared = ACUtil::GetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER);
    const int selected = ACUtil::GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER);
    const int premium = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM);
    const int coins = ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN);

    if (cleared < selected && selected != kExtraStage)
        ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, selected);
    // Saturating: a balance at the top of the range stays there instead of wrapping negative.
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM,
                         framework::GameVariable::SaturatingAdd(
                             premium, ACUtil::GetLocalInt(ACUtil::STAGE_VAR_TEDDY_BEAR)));
    ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN,
                         framework::GameVariable::SaturatingAdd(
                             coins, ACUtil::GetLocalInt(ACUtil::STAGE_VAR_ORIGAMI)));
    // The missions read their counters from the progress record, and nothing else raises them:
    // the highest ordinary stage cleared and the number of clears, kept at once as every change
    // of the record is, without waiting for the disk.
    if (selected != kExtraStage) {
        PlayerData& record = PlayerData::Create();
        record.clearedStageCount = std::max(record.clearedStageCount, selected);
        record.totalCleared = framework::GameVariable::SaturatingAdd(record.totalCleared, 1);
        record.QueueSave();
    }
    return 0.0f;
}

}  // namespace mirewind
