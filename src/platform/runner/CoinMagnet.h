#pragma once

#include "platform/runner/Consumable.h"

namespace mirewind::runner {

// The coin-magnet consumable; this game sells it as "Speed Up", for coins only.
class CoinMagnet : public Consumable {
    MW_REFLECTED(CoinMagnet, Consumable)
  public:
    ConsumableType GetConsumableType() const override { return ConsumableType::COIN_MAG; }
    std::string GetConsumableName() const override { return "Speed Up"; }
    int GetPrice() const override { return 750; }
    int GetPremiumCost() const override { return 0; }
};

}  // namespace mirewind::runner
