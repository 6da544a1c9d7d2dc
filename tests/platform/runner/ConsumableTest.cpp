/*
 * Checks the lookup from consumable type to consumable that a ConsumableDatabase builds when Load
 * is called on it. Catalogues come from data files, and static calls then answer by type from the
 * index of the run, so Load has to come before any lookup. The first Load fixes the index until
 * ResetIndex, whichever catalogue a later one is called on. Within one catalogue, the first entry
 * of a type is kept.
 */
#include "platform/runner/ConsumableDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/EngineFixture.h"
#include "platform/runner/CoinMagnet.h"
#include "platform/runner/ExtraLife.h"
#include "platform/runner/Invincibility.h"

namespace mirewind::runner {
namespace {

using engine::LogLevel;

// The index is shared by the whole program, so each test starts and ends without one.
class ConsumableTest : public engine::test::EngineTest {
  protected:
    ConsumableTest() {
        ConsumableDatabase::ResetIndex();
        content.Assets("Icons", R"([{"type": "Sprite", "name": "MagnetIcon"},
                                    {"type": "Sprite", "name": "LifeIcon"}])");
        // The data gives no prices or shown names, so those the tests expect come from the
        // consumable classes. The key "consumbales" is spelled like the field it fills.
        content.Assets("Consumables", R"([
            {"type": "CoinMagnet", "name": "Magnet", "icon": "MagnetIcon"},
            {"type": "Score2Multiplier", "name": "Multiplier"},
            {"type": "Invincibility", "name": "Shield"},
            {"type": "ExtraLife", "name": "Life", "icon": "LifeIcon"},
            {"type": "ExtraLife", "name": "SpareLife"}])");
        content.Assets("Catalogues", R"([
            {"type": "ConsumableDatabase", "name": "Shop",
             "consumbales": ["Magnet", "Multiplier", "Shield", "Life"]},
            {"type": "ConsumableDatabase", "name": "MagnetOnly", "consumbales": ["Magnet"]},
            {"type": "ConsumableDatabase", "name": "Damaged",
             "consumbales": [null, "SpareLife", "Life", "Magnet"]}])");
    }
    // Runs while the runtime of the base class is still alive, since a derived destructor goes
    // first.
    ~ConsumableTest() override { ConsumableDatabase::ResetIndex(); }

    std::shared_ptr<ConsumableDatabase> Catalogue(const std::string& name) {
        auto catalogue = rt.Assets().Find<ConsumableDatabase>(name);
        // EXPECT is used because the ASSERT macros return without a value, which a function that
        // returns a pointer cannot do.
        EXPECT_TRUE(catalogue) << name;
        return catalogue;
    }
};

struct Expected {
    ConsumableType type;
    // Empty when the lookup is expected to find nothing; the prices are then not looked at.
    std::optional<std::string> shown;
    int price = 0;
    int premium = 0;
};

TEST_F(ConsumableTest, CatalogueFromDataIndexesEveryTypeWithItsFixedValues) {
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG), nullptr)
        << "nothing is found before the first Load";
    Catalogue("Shop")->Load();

    // NONE, MAX_COUNT and the two cast numbers stand for no consumable. They have to give null,
    // although -1 and 99 lie outside the named values.
    const Expected table[] = {
        {ConsumableType::NONE, std::nullopt},
        {ConsumableType::COIN_MAG, "Speed Up", 750, 0},
        {ConsumableType::SCORE_MULTIPLAYER, "Bullet", 750, 0},
        {ConsumableType::INVINCIBILITY, "Invincible", 1500, 5},
        {ConsumableType::EXTRALIFE, "Extra Life", 2000, 5},
        {ConsumableType::MAX_COUNT, std::nullopt},
        {static_cast<ConsumableType>(-1), std::nullopt},
        {static_cast<ConsumableType>(99), std::nullopt},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(static_cast<int>(row.type));
        auto found = ConsumableDatabase::GetConsumbale(row.type);
        if (!row.shown) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetConsumableType(), row.type);
        EXPECT_EQ(found->GetConsumableName(), *row.shown);
        EXPECT_EQ(found->GetPrice(), row.price);
        EXPECT_EQ(found->GetPremiumCost(), row.premium);
    }

    auto magnet = ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG);
    // The index hands out the same object that the assets hold, not a copy of it.
    EXPECT_EQ(magnet, rt.Assets().Find<Consumable>("Magnet"));
    ASSERT_NE(magnet->icon, nullptr);
    EXPECT_EQ(magnet->icon->name, "MagnetIcon");
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::SCORE_MULTIPLAYER)->icon, nullptr);
}

TEST_F(ConsumableTest, FirstLoadWinsWhicheverCatalogueLaterLoadsAreMadeOn) {
    Catalogue("MagnetOnly")->Load();
    Catalogue("Shop")->Load();
    Catalogue("MagnetOnly")->Load();
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG)->name, "Magnet");
    // Shop does list a Life and a Shield, so null here means its Load was ignored and not merged
    // in.
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::EXTRALIFE), nullptr);
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::INVINCIBILITY), nullptr);

    // Even an empty catalogue, loaded first, is the index.
    ConsumableDatabase::ResetIndex();
    // An index with no entries still counts as loaded, so whether it is empty cannot be used to
    // decide if a Load is due.
    ConsumableDatabase empty;
    empty.Load();
    Catalogue("Shop")->Load();
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG), nullptr);

    ConsumableDatabase::ResetIndex();
    Catalogue("Shop")->Load();
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::EXTRALIFE)->name, "Life");
}

TEST_F(ConsumableTest, EmptyEntriesAndSecondsOfATypeAreSkippedWithAWarning) {
    // The list is null, SpareLife, Life, Magnet. SpareLife comes before Life and is kept, and
    // Magnet is still found, so a skipped entry does not end the pass.
    Catalogue("Damaged")->Load();
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::EXTRALIFE)->name, "SpareLife");
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG)->name, "Magnet");
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::INVINCIBILITY), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "entry 0 is empty"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Life\") is a second Extra Life"));
}

// The index belongs to no run: what it holds stays valid after the run that loaded it, and
// is let go only when the index is reset.
// The index belongs to its run: it holds what it loaded for as long as the run lives, even
// once nobody else holds the catalogue, and another run sees only its own.
TEST(ConsumableIndexTest, HoldsItsConsumablesForTheRunThatLoadedThem) {
    std::weak_ptr<Consumable> watched;
    {
        engine::Runtime run;
        {
            auto catalogue = std::make_shared<ConsumableDatabase>();
            auto life = std::make_shared<ExtraLife>();
            life->name = "Life";
            catalogue->consumbales = {std::make_shared<CoinMagnet>(), life,
                                      std::make_shared<Invincibility>()};
            run.Assets().Add(catalogue);
            catalogue->Load();
            // A weak pointer watches the object without keeping it alive. The test's own pointers
            // end with this block, so the lookup below succeeds only because the run still holds
            // the consumable.
            watched = life;
        }
        auto life = ConsumableDatabase::GetConsumbale(ConsumableType::EXTRALIFE);
        ASSERT_NE(life, nullptr);
        EXPECT_EQ(life->name, "Life");
        EXPECT_EQ(life->GetPrice(), 2000);
        {
            engine::Runtime other;
            // The newer runtime has loaded no catalogue, so the index of the first must not show
            // through.
            EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::EXTRALIFE), nullptr);
        }
        ConsumableDatabase::ResetIndex();
        EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::EXTRALIFE), nullptr);
    }
    // The local life pointer and the run are both gone by now, so a consumable still alive here
    // would be held by something that outlasts its run.
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace mirewind::runner
