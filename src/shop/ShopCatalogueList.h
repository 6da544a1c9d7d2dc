#pragma once

#include <string>
#include <vector>

#include "platform/engine/FieldTraits.h"
#include "shop/ShopCatalogueEntry.h"
#include "shop/ShopList.h"

namespace mirewind {

class PlayerData;

// Which list of the progress record a catalogue list sells into.
enum class ShopRecordList { characters, themes, characterAccessories };

// A list of named things the player buys once: characters, themes or accessories. Rows have
// the shape of the consumable rows; the count shows whether the name is owned, and an owned
// entry cannot be bought again.
class ShopCatalogueList : public ShopList {
    MW_REFLECTED(ShopCatalogueList, ShopList)
  public:
    ShopRecordList recordList = ShopRecordList::characters;
    std::vector<ShopCatalogueEntry> entries;

    // An entry with an empty name, a name with a comma (the record stores its lists as comma
    // lists) or a negative price gets no row, with an error.
    void Populate() override;
    void RefreshButton(ShopItemListItem& row, const ShopCatalogueEntry& entry);
    void Buy(const ShopCatalogueEntry& entry);

  private:
    const std::vector<std::string>& Owned(const PlayerData& record) const;
    int OwnedCount(const PlayerData& record, const std::string& name) const;
};

}  // namespace mirewind

MW_ENUM_NAMES(mirewind::ShopRecordList, "characters", "themes", "characterAccessories");
