#pragma once

#include <memory>
#include <string>

#include "platform/engine/Asset.h"
#include "platform/engine/ui/Sprite.h"
#include "platform/runner/ConsumableType.h"

namespace mirewind::runner {

// An item the player buys and owns by the piece. Each kind is an asset of its own class, so
// catalogues name them in their data; what a kind is called and costs is fixed by its class,
// only the picture is set by data.
class Consumable : public engine::Asset {
    MW_REFLECTED(Consumable, engine::Asset)
  public:
    std::shared_ptr<engine::Sprite> icon;

    virtual ConsumableType GetConsumableType() const = 0;
    // The name shown to the player.
    virtual std::string GetConsumableName() const = 0;
    // In coins.
    virtual int GetPrice() const = 0;
    // In premium coins; 0 when the item is not sold for them.
    virtual int GetPremiumCost() const = 0;
};

}  // namespace mirewind::runner
