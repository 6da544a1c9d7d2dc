#pragma once

#include "platform/runner/Consumable.h"

namespace mirewind::runner {

// Invincibility, sold for coins and premium coins together.
class Invincibility : public Consumable {
    MW_REFLECTED(Invincibility, Consumable)
  public:
    ConsumableType GetConsumableType() const override { return ConsumableType::INVINCIBILITY; }
    std::string GetConsumableName() const override { return "Invincible"; }
    int GetPrice() const override { return 1500; }
    int GetPremiumCost() const override { return 5; }
};

}  // namespace mirewind::runner
