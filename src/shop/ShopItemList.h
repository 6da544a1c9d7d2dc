#pragma once

#include <vector>

#include "platform/runner/Consumable.h"
#include "platform/runner/ConsumableType.h"
#include "shop/ShopList.h"

namespace mirewind {

// The consumables on sale: one row per type the shared consumable index holds, in type order.
class ShopItemList : public ShopList {
    MW_REFLECTED(ShopItemList, ShopList)
  public:
    // Every consumable type, NONE to MAX_COUNT, in ascending order.
    static const std::vector<runner::ConsumableType> s_ConsumablesTypes;

    void Populate() override;
    void RefreshButton(ShopItemListItem& row, const runner::Consumable& consumable);
    // Pays for one and adds it to the record; the buy button's state is what keeps the player
    // from buying what they cannot pay for.
    void Buy(const runner::Consumable& consumable);
};

}  // namespace mirewind
