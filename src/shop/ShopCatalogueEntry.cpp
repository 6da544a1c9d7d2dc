/*
 * Registers the four data fields of a shop entry with the engine's reflection; it adds no
 * behaviour.
 */
#include "shop/ShopCatalogueEntry.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(ShopCatalogueEntry) {
    type.Field("name", &ShopCatalogueEntry::name)
        .Field("price", &ShopCatalogueEntry::price)
        .Field("premiumCost", &ShopCatalogueEntry::premiumCost)
        .Field("icon", &ShopCatalogueEntry::icon);
}

}  // namespace mirewind
