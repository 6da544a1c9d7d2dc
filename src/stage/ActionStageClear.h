#pragma once

#include "platform/framework/Action.h"

namespace mirewind {

// Run by the stage's action lists when the player clears the stage: raises the highest stage
// cleared and banks the stage's teddy bears as premium coins and its origami as coins. A skipped
// clear banks all the same.
class ActionStageClear : public framework::Action {
    MW_REFLECTED(ActionStageClear, framework::Action)
  public:
    // The extra stage, which never counts as cleared progress.
    static constexpr int kExtraStage = 7;

    float Run() override;
};

}  // namespace mirewind
