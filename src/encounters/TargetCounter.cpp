/*
 * Scene data reports each cleared target through the ClearTarget operation. The count is itself a
 * scene field, so a start value of 1 with a target of 4 needs three clears.
 */
#include "encounters/TargetCounter.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionRunner.h"

namespace mirewind {

MW_REGISTER(TargetCounter) {
    type.Field("targetNumber", &TargetCounter::targetNumber)
        .Field("clearNumber", &TargetCounter::clearNumber)
        .Field("gameClear", &TargetCounter::gameClear)
        .Operation("ClearTarget", &TargetCounter::ClearTarget);
}

void TargetCounter::ClearTarget() {
    ++clearNumber;
    if (clearNumber < targetNumber)
        return;
    // The clear has already been counted here, so without a list each further clear logs the
    // warning again.
    if (!gameClear) {
        engine::Log::Warning("{}: all {} targets cleared but there is no clear list to run",
                             gameObject().Path(), targetNumber);
        return;
    }
    runtime().Service<framework::ActionRunner>().Run(*gameClear);
}

}  // namespace mirewind
