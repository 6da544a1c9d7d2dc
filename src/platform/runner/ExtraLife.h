#pragma once

#include "platform/runner/Consumable.h"

namespace mirewind::runner {

// An extra life, sold for coins and premium coins together.
class ExtraLife : public Consumable {
    MW_REFLECTED(ExtraLife, Consumable)
  public:
    ConsumableType GetConsumableType() const override { return ConsumableType::EXTRALIFE; }
    std::string GetConsumableName() const override { return "Extra Life"; }
    int GetPrice() const override { return 2000; }
    int GetPremiumCost() const override { return 5; }
};

}  // namespace mirewind::runner
