/*
 * Builds a shop list of things that can be owned once and sells them against the player's record.
 * Populate makes a row for each valid entry and ties it to Buy through the button and to
 * RefreshButton through a refresh callback. Buy checks ownership and both balances again, pays,
 * adds the name to the list chosen by recordList, saves and refreshes. Ownership is not stored
 * here but counted from the record each time, so the record is the single source for it.
 */
#include "shop/ShopCatalogueList.h"

#include <algorithm>

#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "shop/ShopItemListItem.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(ShopCatalogueList) {
    type.Field("recordList", &ShopCatalogueList::recordList)
        .Field("entries", &ShopCatalogueList::entries);
}

void ShopCatalogueList::Populate() {
    ClearRows();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ShopCatalogueEntry& entry = entries[i];
        if (entry.name.empty() || entry.name.find(',') != std::string::npos) {
            Log::Error(
                "ShopCatalogueList \"{}\": entry {} has the name \"{}\", which the record "
                "cannot keep; it is not on sale",
                gameObject().Path(), i, entry.name);
            continue;
        }
        if (entry.price < 0 || entry.premiumCost < 0) {
            Log::Error(
                "ShopCatalogueList \"{}\": entry {} (\"{}\") has a negative price; it is "
                "not on sale",
                gameObject().Path(), i, entry.name);
            continue;
        }
        ShopItemListItem* row = CreateRow(entry.name);
        if (!row)
            continue;
        row->Fill(entry.name, entry.price, entry.premiumCost, entry.icon);
        if (engine::Button* button = row->buyButton.Get()) {
            engine::Ref<ShopCatalogueList> list(this);
            // The listener holds a copy of the entry, so later changes to entries cannot leave it
            // dangling, and a Ref to the list, so a click after the list is gone does nothing.
            button->AddListener([list, entry] {
                if (ShopCatalogueList* self = list.Get())
                    self->Buy(entry);
            });
        }
        engine::Ref<ShopItemListItem> rowRef(row);
        AddRefreshCallback([this, rowRef, entry] {
            if (ShopItemListItem* r = rowRef.Get())
                RefreshButton(*r, entry);
        });
        RefreshButton(*row, entry);
    }
}

void ShopCatalogueList::RefreshButton(ShopItemListItem& row, const ShopCatalogueEntry& entry) {
    const PlayerData* record = PlayerData::instance();
    if (!record)
        return;
    const int owned = OwnedCount(*record, entry.name);
    row.ShowCount(owned);
    row.ShowCost(entry.price, entry.premiumCost, record->coins, record->premium);
    // ShowCost judges only the balances, so an owned entry that the player could afford again has
    // to be disabled separately.
    if (owned > 0)
        row.DisableBuyButton();
}

void ShopCatalogueList::Buy(const ShopCatalogueEntry& entry) {
    PlayerData* record = PlayerData::instance();
    if (!record)
        return;
    if (OwnedCount(*record, entry.name) > 0) {
        Log::Warning("shop: \"{}\" is owned already", entry.name);
        return;
    }
    // Both balances are checked before either is touched, so a refused purchase takes nothing. A
    // price equal to the balance passes and leaves 0.
    if (record->coins < entry.price || record->premium < entry.premiumCost) {
        Log::Warning("shop: \"{}\" costs {} coins and {} premium coins; the player has {} and {}",
                     entry.name, entry.price, entry.premiumCost, record->coins, record->premium);
        return;
    }
    record->coins -= entry.price;
    record->premium -= entry.premiumCost;
    switch (recordList) {
        case ShopRecordList::characters:
            record->AddCharacter(entry.name);
            break;
        case ShopRecordList::themes:
            record->AddTheme(entry.name);
            break;
        case ShopRecordList::characterAccessories:
            record->AddAccessory(entry.name);
            break;
    }
    record->Save();
    // The payment changes the balances that the other rows are judged against, so a refresh
    // follows the purchase.
    Refresh();
}

// The characters case breaks out to the final return, which gives the function a result on every
// path.
const std::vector<std::string>& ShopCatalogueList::Owned(const PlayerData& record) const {
    switch (recordList) {
        case ShopRecordList::themes:
            return record.themes;
        case ShopRecordList::characterAccessories:
            return record.characterAccessories;
        case ShopRecordList::characters:
            break;
    }
    return record.characters;
}

// Compares names exactly, including case; a name that is in the record twice counts as 2.
int ShopCatalogueList::OwnedCount(const PlayerData& record, const std::string& name) const {
    const auto& owned = Owned(record);
    return static_cast<int>(std::count(owned.begin(), owned.end(), name));
}

}  // namespace mirewind
