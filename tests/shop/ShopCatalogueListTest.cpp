/*
 * Opens the character catalogue in a running shop scene, checks the rows it builds, then buys from
 * it by clicking a row's button and by calling Buy directly. The direct calls get past a disabled
 * button, so they exercise the ownership and price checks inside Buy. A purchase changes the
 * record in memory, updates the existing row and saves, which is confirmed by reading the store
 * into a new record.
 */
#include "shop/ShopCatalogueList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "shop/ShopFixture.h"

namespace mirewind::test {
namespace {

using engine::LogLevel;

TEST_F(ShopTest, CatalogueRowsShowPricesOwnershipAndRefuseNamesTheRecordCannotKeep) {
    StartWith(3000, 50);
    Ui().OpenCharacterList();

    EXPECT_EQ(RowNames("Characters"),
              (std::vector<std::string>{"Davev Eve", "Mira Holt", "Nell Crane"}));
    // The numbers are zero-based positions in entries: Nell Crane is entries[2], so the refused
    // ones begin at 3.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "entry 3 has the name \"Ann, Bo\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "entry 4 has the name \"\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "entry 5 (\"Cheap\") has a negative price"));

    struct Case {
        const char* name;
        const char* count;
        bool buyable;
        engine::Color priceColor;
        bool premiumShown;
    };
    // With 3000 coins, Mira Holt at 5000 is out of reach and red. Davev Eve is owned from the
    // start, so that row counts 1 and cannot be bought although its price stays black.
    const Case table[] = {
        {"Davev Eve", "1", false, engine::Color::Black(), false},
        {"Mira Holt", "0", false, engine::Color::Red(), false},
        {"Nell Crane", "0", true, engine::Color::Black(), true},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        ShopItemListItem& row = Row("Characters", c.name);
        EXPECT_EQ(row.countText->GetText(), c.count);
        EXPECT_EQ(row.buyButton->Interactable(), c.buyable);
        EXPECT_EQ(row.pricetext->GetColor(), c.priceColor);
        EXPECT_EQ(row.premiumText->gameObject().Parent()->ActiveSelf(), c.premiumShown);
    }
}

TEST_F(ShopTest, BuyingFromACatalogueAppendsTheNameToTheMatchingRecordList) {
    struct Case {
        ShopRecordList list;
        std::vector<std::string> PlayerData::*owned;
        std::vector<std::string> expected;
    };
    const Case table[] = {
        {ShopRecordList::characters, &PlayerData::characters, {"Davev Eve", "Nell Crane"}},
        {ShopRecordList::themes, &PlayerData::themes, {"Day", "Nell Crane"}},
        {ShopRecordList::characterAccessories, &PlayerData::characterAccessories, {"Nell Crane"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(static_cast<int>(c.list));
        StartWith(3000, 50);
        // Set before the list opens, because the rows built then judge ownership by the chosen
        // record list.
        Characters().recordList = c.list;
        Ui().OpenCharacterList();
        ShopItemListItem& row = Row("Characters", "Nell Crane");
        ASSERT_TRUE(row.buyButton->Click());

        // Nell Crane costs 2000 coins and 10 premium, so 3000 becomes 1000 and 50 becomes 40.
        EXPECT_EQ(Record().coins, 1000);
        EXPECT_EQ(Record().premium, 40);
        EXPECT_EQ(row.countText->GetText(), "1");
        EXPECT_FALSE(row.buyButton->Interactable()) << "owned now";
        log.Clear();
        Characters().Buy(Characters().entries[2]);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Nell Crane\" is owned already"));
        EXPECT_EQ(Record().coins, 1000) << "an owned entry is not sold twice";

        PlayerData& stored = Reloaded();
        EXPECT_EQ(stored.*c.owned, c.expected);
        EXPECT_EQ(stored.coins, 1000);
        // Start builds the next runtime before assigning it to rt, so without this reset two
        // runtimes would be alive on the same store path.
        rt.reset();
        PlayerData::Forget();
    }
}

TEST_F(ShopTest, CatalogueBuyNeverTakesABalanceBelowZero) {
    StartWith(100, 50);
    Ui().OpenCharacterList();
    Characters().Buy(Characters().entries[1]);
    EXPECT_EQ(Record().coins, 100);
    EXPECT_EQ(Record().characters, std::vector<std::string>{"Davev Eve"});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Mira Holt\" costs 5000 coins"));
}

}  // namespace
}  // namespace mirewind::test
