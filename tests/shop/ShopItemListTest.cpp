/*
 * Runs the consumable list of the shop against different balances and compares whole rows: texts,
 * price colours, button state and owned count. Rows are built from the type order and the
 * catalogue when the list opens, and a purchase or a Refresh then updates them in place. Refresh
 * can disable a button but not enable it, so a row becomes buyable again only when the list is
 * reopened. Purchases are checked in the live record and, where saving matters, in a record read
 * back from the store.
 */
#include "shop/ShopItemList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "shop/ShopFixture.h"

namespace mirewind::test {
namespace {

using engine::Color;
using engine::LogLevel;
using runner::ConsumableType;

struct RowState {
    const char* name;
    const char* price;
    Color priceColor;
    // Empty: the premium display is hidden.
    std::optional<std::string> premium;
    // Compared only when premium holds a value, so rows without a premium price leave it at its
    // default.
    Color premiumColor;
    bool buyable;
    const char* count;
};

void ExpectRow(ShopItemListItem& row, const RowState& want) {
    SCOPED_TRACE(want.name);
    EXPECT_EQ(row.nameText->GetText(), want.name);
    EXPECT_EQ(row.pricetext->GetText(), want.price);
    EXPECT_EQ(row.pricetext->GetColor(), want.priceColor);
    // The list hides the premium price through the parent of the text, so the active flag is read
    // there and not on the text itself.
    engine::GameObject& premiumDisplay = *row.premiumText->gameObject().Parent();
    EXPECT_EQ(premiumDisplay.ActiveSelf(), want.premium.has_value());
    if (want.premium) {
        EXPECT_EQ(row.premiumText->GetText(), *want.premium);
        EXPECT_EQ(row.premiumText->GetColor(), want.premiumColor);
    }
    EXPECT_EQ(row.buyButton->Interactable(), want.buyable);
    EXPECT_TRUE(row.countText->gameObject().ActiveSelf());
    EXPECT_EQ(row.countText->GetText(), want.count);
}

constexpr Color kRed = Color::Red();
constexpr Color kBlack = Color::Black();

// NONE and MAX_COUNT are in the list although neither gets a row in the shop: a type needs an item
// in the catalogue to be shown.
TEST(ShopItemListTypes, EveryConsumableTypeInAscendingOrder) {
    EXPECT_EQ(
        ShopItemList::s_ConsumablesTypes,
        (std::vector<ConsumableType>{
            ConsumableType::NONE, ConsumableType::COIN_MAG, ConsumableType::SCORE_MULTIPLAYER,
            ConsumableType::INVINCIBILITY, ConsumableType::EXTRALIFE, ConsumableType::MAX_COUNT}));
}

// Nothing is stored before the first frame, so the shop makes a new save with 0 coins and 50
// premium. Each coin price is therefore red, while the premium price of 5 is covered and black.
TEST_F(ShopTest, NewSaveShowsEveryRowDisabledInTypeOrder) {
    Start();
    rt->Step();

    EXPECT_EQ(RowNames("Items"),
              (std::vector<std::string>{"Speed Up", "Bullet", "Invincible", "Extra Life"}))
        << "type order, not the catalogue's order";
    const RowState table[] = {
        {"Speed Up", "750", kRed, std::nullopt, {}, false, "0"},
        {"Bullet", "750", kRed, std::nullopt, {}, false, "0"},
        {"Invincible", "1500", kRed, "5", kBlack, false, "0"},
        {"Extra Life", "2000", kRed, "5", kBlack, false, "0"},
    };
    for (const auto& want : table)
        ExpectRow(Row("Items", want.name), want);

    ShopItemListItem& magnet = Row("Items", "Speed Up");
    EXPECT_EQ(magnet.buyButton->image->GetSprite()->name, "BuySprite");
    EXPECT_EQ(magnet.icon->GetSprite()->name, "MagnetIcon");
    EXPECT_EQ(Row("Items", "Bullet").icon->GetSprite(), nullptr) << "a consumable without an icon";
}

TEST_F(ShopTest, BuyingInvincibleSpendsBothCurrenciesCountsItAndSavesIt) {
    StartWith(1600, 50);
    ExpectRow(Row("Items", "Invincible"), {"Invincible", "1500", kBlack, "5", kBlack, true, "0"});

    ASSERT_TRUE(Row("Items", "Invincible").buyButton->Click());

    // 1600 - 1500 leaves 100 coins and 50 - 5 leaves 45 premium. 100 is below the lowest price,
    // 750, so every row ends up disabled, including the one just bought.
    EXPECT_EQ(Record().coins, 100);
    EXPECT_EQ(Record().premium, 45);
    EXPECT_EQ(Record().consumables.at(ConsumableType::INVINCIBILITY), 1);
    const RowState after[] = {
        {"Speed Up", "750", kRed, std::nullopt, {}, false, "0"},
        {"Bullet", "750", kRed, std::nullopt, {}, false, "0"},
        {"Invincible", "1500", kRed, "5", kBlack, false, "1"},
        {"Extra Life", "2000", kRed, "5", kBlack, false, "0"},
    };
    for (const auto& want : after)
        ExpectRow(Row("Items", want.name), want);
    EXPECT_FALSE(Row("Items", "Invincible").buyButton->Click()) << "a disabled button buys nothing";

    PlayerData& stored = Reloaded();
    EXPECT_EQ(stored.coins, 100);
    EXPECT_EQ(stored.premium, 45);
    EXPECT_EQ(stored.consumables,
              (std::map<ConsumableType, int>{{ConsumableType::INVINCIBILITY, 1}}));
}

TEST_F(ShopTest, RowsStayBuyableWhileTheyCanBePaidAndCountEachPurchase) {
    // 2250 pays for exactly three at 750. After two purchases 750 is left, and a balance equal to
    // the price still counts as enough. With no premium at all, Invincible shows both of its
    // prices in red.
    StartWith(2250, 0);
    ShopItemListItem& magnet = Row("Items", "Speed Up");
    ASSERT_TRUE(magnet.buyButton->Click());
    ASSERT_TRUE(magnet.buyButton->Click());
    ExpectRow(magnet, {"Speed Up", "750", kBlack, std::nullopt, {}, true, "2"});
    ExpectRow(Row("Items", "Bullet"), {"Bullet", "750", kBlack, std::nullopt, {}, true, "0"});
    ExpectRow(Row("Items", "Invincible"), {"Invincible", "1500", kRed, "5", kRed, false, "0"});
    ASSERT_TRUE(magnet.buyButton->Click());
    EXPECT_EQ(Record().coins, 0);
    ExpectRow(magnet, {"Speed Up", "750", kRed, std::nullopt, {}, false, "3"});
    {
        SCOPED_TRACE("every row is refreshed by a purchase on any of them");
        ExpectRow(Row("Items", "Bullet"), {"Bullet", "750", kRed, std::nullopt, {}, false, "0"});
    }
}

TEST_F(ShopTest, BuyNeverTakesABalanceBelowZero) {
    StartWith(1000, 2);
    auto shield = runner::ConsumableDatabase::GetConsumbale(ConsumableType::INVINCIBILITY);
    ASSERT_NE(shield, nullptr);
    log.Clear();
    // Called directly, since a disabled button would stop the click before Buy made its own check.
    // Both balances are short, 1000 of 1500 and 2 of 5, and neither may be touched.
    Items().Buy(*shield);
    EXPECT_EQ(Record().coins, 1000);
    EXPECT_EQ(Record().premium, 2);
    EXPECT_TRUE(Record().consumables.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Invincible\" costs 1500 coins and 5"));
}

TEST_F(ShopTest, TypeMissingFromTheCatalogueHasNoRow) {
    Start("NoExtraLife");
    rt->Step();
    EXPECT_EQ(RowNames("Items"), (std::vector<std::string>{"Speed Up", "Bullet", "Invincible"}));
}

TEST_F(ShopTest, ReopeningRebuildsTheRowsFromTheRecord) {
    StartWith(700, 50);
    EXPECT_FALSE(Row("Items", "Speed Up").buyButton->Interactable());
    // Changes the record in memory only. 800 covers the price of 750, so the refresh turns the
    // price black, yet the button disabled at 700 stays disabled.
    Record().coins = 800;
    Items().Refresh();
    EXPECT_FALSE(Row("Items", "Speed Up").buyButton->Interactable())
        << "a refresh never enables a button again";
    EXPECT_EQ(Row("Items", "Speed Up").pricetext->GetColor(), kBlack);

    Ui().OpenItemList();
    // The old rows are removed with the frame, so counting rows or finding one by name has to wait
    // for this step.
    rt->Step();
    EXPECT_EQ(RowNames("Items").size(), 4u) << "the old rows are gone after the frame";
    EXPECT_TRUE(Row("Items", "Speed Up").buyButton->Interactable());
    EXPECT_TRUE(Row("Items", "Bullet").buyButton->Interactable());
    EXPECT_FALSE(Row("Items", "Invincible").buyButton->Interactable());
}

}  // namespace
}  // namespace mirewind::test
