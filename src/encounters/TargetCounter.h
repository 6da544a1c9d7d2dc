#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/framework/ActionListAsset.h"

namespace mirewind {

// Counts cleared targets; from the `targetNumber`th on, every clear runs `gameClear`.
class TargetCounter : public engine::Component {
    MW_REFLECTED(TargetCounter, engine::Component)
  public:
    int targetNumber = 4;
    int clearNumber = 0;
    std::shared_ptr<framework::ActionListAsset> gameClear;

    void ClearTarget();
};

}  // namespace mirewind
