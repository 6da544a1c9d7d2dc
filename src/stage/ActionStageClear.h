#pragma once

#include "platform/framework/Action.h"

namespace mirewind {

// Run by the stage's action lists when the player clears the stage: raises the highest stage
// cleared and banks the stage's teddy bears as premium coins and its origami as coins. An
// ordinary stage also raises the progress record's clearedStageCount (to the stage, at least)
// and totalCleared (by one) and saves the record, so that the missions complete by playing. A
// skipped clear does all the same.
class ActionStageClear : public framework::Action {
    MW_REFLECTED(ActionStageClear, framework::Action)
  public:
    // The extra stage, which never counts as cleared progress.
    static constexpr int kExtraStage = 7;

    float Run() override;
};

}  // namespace mirewind
