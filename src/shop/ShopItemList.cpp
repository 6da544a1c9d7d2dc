/*
 * Sells consumables, which can be bought repeatedly, against the player's record. Populate walks
 * the type list, skips types for which the database returns nothing and connects each row to Buy
 * and RefreshButton. Buy checks both balances, takes the payment, adds the item, saves the record
 * and refreshes the rows. Names, prices and counts are read anew from the consumable and the
 * record, so the rows keep no amounts of their own to go stale.
 */
#include "shop/ShopItemList.h"

#include <memory>

#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/runner/ConsumableDatabase.h"
#include "shop/ShopItemListItem.h"

namespace mirewind {

using engine::Log;
using runner::Consumable;
using runner::ConsumableDatabase;
using runner::ConsumableType;

MW_REGISTER(ShopItemList) {}

// The loop includes both end values, NONE and MAX_COUNT; Populate drops those without a
// consumable. It relies on the enumerators having consecutive values, since it casts each integer
// in between.
const std::vector<ConsumableType> ShopItemList::s_ConsumablesTypes = [] {
    std::vector<ConsumableType> types;
    for (int t = static_cast<int>(ConsumableType::NONE);
         t <= static_cast<int>(ConsumableType::MAX_COUNT); ++t)
        types.push_back(static_cast<ConsumableType>(t));
    return types;
}();

void ShopItemList::Populate() {
    ClearRows();
    for (ConsumableType type : s_ConsumablesTypes) {
        std::shared_ptr<Consumable> consumable = ConsumableDatabase::GetConsumbale(type);
        if (!consumable)
            continue;
        ShopItemListItem* row = CreateRow(consumable->GetConsumableName());
        if (!row)
            continue;
        row->Fill(consumable->GetConsumableName(), consumable->GetPrice(),
                  consumable->GetPremiumCost(), consumable->icon);
        if (engine::Button* button = row->buyButton.Get()) {
            engine::Ref<ShopItemList> list(this);
            // Capturing the shared_ptr keeps the consumable alive for as long as the listener
            // exists, so the dereference on a click is valid.
            button->AddListener([list, consumable] {
                if (ShopItemList* self = list.Get())
                    self->Buy(*consumable);
            });
        }
        engine::Ref<ShopItemListItem> rowRef(row);
        AddRefreshCallback([this, rowRef, consumable] {
            if (ShopItemListItem* r = rowRef.Get())
                RefreshButton(*r, *consumable);
        });
        RefreshButton(*row, *consumable);
    }
}

void ShopItemList::RefreshButton(ShopItemListItem& row, const Consumable& consumable) {
    const PlayerData* record = PlayerData::instance();
    if (!record)
        return;
    // A type that was never bought may have no entry in the map, which is shown as 0; find also
    // leaves the record unchanged.
    auto owned = record->consumables.find(consumable.GetConsumableType());
    row.ShowCount(owned == record->consumables.end() ? 0 : owned->second);
    row.ShowCost(consumable.GetPrice(), consumable.GetPremiumCost(), record->coins,
                 record->premium);
}

void ShopItemList::Buy(const Consumable& consumable) {
    PlayerData* record = PlayerData::instance();
    if (!record)
        return;
    // The button should not have let this through; a balance may never go below zero.
    if (record->coins < consumable.GetPrice() || record->premium < consumable.GetPremiumCost()) {
        Log::Warning("shop: \"{}\" costs {} coins and {} premium coins; the player has {} and {}",
                     consumable.GetConsumableName(), consumable.GetPrice(),
                     consumable.GetPremiumCost(), record->coins, record->premium);
        return;
    }
    record->coins -= consumable.GetPrice();
    record->premium -= consumable.GetPremiumCost();
    record->Add(consumable.GetConsumableType());
    // Saved only after payment and item are both in the record, so the saved state holds the two
    // together.
    record->Save();
    Refresh();
}

}  // namespace mirewind
