#pragma once

#include "platform/runner/Consumable.h"

namespace mirewind::runner {

// The score-multiplier consumable; this game sells it as "Bullet", for coins only.
class Score2Multiplier : public Consumable {
    MW_REFLECTED(Score2Multiplier, Consumable)
  public:
    ConsumableType GetConsumableType() const override { return ConsumableType::SCORE_MULTIPLAYER; }
    std::string GetConsumableName() const override { return "Bullet"; }
    int GetPrice() const override { return 750; }
    int GetPremiumCost() const override { return 0; }
};

}  // namespace mirewind::runner
