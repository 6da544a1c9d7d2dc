#pragma once

#include <memory>
#include <string>

#include "platform/engine/Reflected.h"
#include "platform/engine/ui/Sprite.h"

namespace mirewind {

// A character, theme or accessory on sale: the name the progress record keeps once it is
// bought, and its prices.
class ShopCatalogueEntry : public engine::Reflected {
    MW_REFLECTED(ShopCatalogueEntry, engine::Reflected)
  public:
    std::string name;
    int price = 0;
    int premiumCost = 0;
    std::shared_ptr<engine::Sprite> icon;
};

}  // namespace mirewind
