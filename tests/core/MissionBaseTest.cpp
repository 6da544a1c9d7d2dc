/*
 * Checks how missions derive their goals, coins, texts and progress. A mission is set up for a
 * level by one of four create methods or moved on by Next, and both routes must agree. Progress is
 * computed from the current PlayerData record at each call, so the tests change the record and ask
 * the same missions again. Tests that need a record use a fixture with its own store; the rest
 * work on bare missions.
 */
#include "core/MissionBase.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "core/PlayerData.h"
#include "platform/engine/Runtime.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;

// A runtime with its own store and a new save on it, for the missions to read progress from.
class MissionBaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mirewind-missions-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Clears the shared record before the new runtime exists, so Create cannot hand back one
        // from an earlier test.
        PlayerData::Forget();
        engine::Settings s;
        s.Set("store.path", (dir_ / "prefs.sqlite").string());
        rt_ = std::make_unique<engine::Runtime>(s);
    }
    void TearDown() override {
        // The runtime has its store file open in this folder, so it is released before the folder
        // is deleted.
        rt_.reset();
        PlayerData::Forget();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    std::unique_ptr<engine::Runtime> rt_;
};

// The pointer to member lets one loop drive all four create methods; goals and coins are indexed
// by level, 0 to 5.
struct KindCase {
    MissionType type;
    MissionBase& (MissionBase::*create)(int);
    std::array<int, 6> goals;
    std::array<int, 6> coins;
};

// Coins rise by a fixed step per kind: 5000, 2000, 500 and 5000. Total-cleared goals grow by one
// more each time, (level + 2) * (level + 3) / 2, so level 2 gives 4 * 5 / 2 = 10.
const KindCase kKinds[] = {
    {MissionType::WEAPONS_COUNT,
     &MissionBase::CreateWeaponsCount,
     {1, 3, 5, 7, 9, 11},
     {10000, 15000, 20000, 25000, 30000, 35000}},
    {MissionType::WEAPON_LEVELUP,
     &MissionBase::CreateWeaponLevelUp,
     {1, 3, 6, 9, 13, 18},
     {10000, 12000, 14000, 16000, 18000, 20000}},
    {MissionType::CLEARED_STAGE,
     &MissionBase::CreateClearedStage,
     {1, 2, 3, 4, 5, 6},
     {20000, 20500, 21000, 21500, 22000, 22500}},
    {MissionType::TOTAL_CLEARED,
     &MissionBase::CreateTotalCleared,
     {3, 6, 10, 15, 21, 28},
     {10000, 15000, 20000, 25000, 30000, 35000}},
};

TEST(MissionBase, GoalsAndCoinsByLevelAndNextAgreesWithCreate) {
    for (const KindCase& k : kKinds) {
        // Created once at level 0 and then moved only by Next, to compare with a mission created
        // afresh at each level.
        MissionBase advanced;
        (advanced.*k.create)(0);
        for (int level = 0; level < 6; ++level) {
            SCOPED_TRACE(::testing::Message()
                         << "type " << static_cast<int>(k.type) << " level " << level);
            MissionBase made;
            // Set beforehand to show that a create method leaves progress and desc alone.
            made.progress = 7;
            made.desc = "kept";
            EXPECT_EQ(&(made.*k.create)(level), &made);
            EXPECT_EQ(made.type, k.type);
            EXPECT_EQ(made.currentLevel, level);
            EXPECT_EQ(made.rewardExp, 1);
            EXPECT_EQ(made.countMax, k.goals[level]);
            EXPECT_EQ(made.rewardCoin, k.coins[level]);
            EXPECT_EQ(made.progress, 7);
            EXPECT_EQ(made.desc, "kept");

            EXPECT_EQ(advanced.currentLevel, level);
            EXPECT_EQ(advanced.type, k.type);
            EXPECT_EQ(advanced.rewardExp, 1);
            EXPECT_EQ(advanced.countMax, k.goals[level]);
            EXPECT_EQ(advanced.rewardCoin, k.coins[level]);
            // Comes after the checks, so that the next pass finds this mission at the loop's new
            // level.
            advanced.Next();
        }
    }
}

TEST(MissionBase, WeaponLevelUpCountsInSinglePrecision) {
    // The steps are uneven, 18 to 22 and then 22 to 27, so the values are listed; other rounding
    // or precision in the formula can move one of them.
    const int expected[] = {1,  3,  6,  9,  13, 18, 22, 27, 32, 38, 43,
                            48, 54, 59, 65, 71, 76, 82, 88, 93, 99};
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(MissionBase::GetWeaponLevelUpCount(i), expected[i]) << "level " << i;
}

TEST(MissionBase, OtherTypesOnlyCountTheirLevel) {
    MissionBase m;
    m.type = MissionType::PICKUP;
    m.countMax = 4;
    m.rewardCoin = 9;
    // This type has no goal or coin rule in Next, so only the level moves and the values set by
    // hand remain.
    m.Next();
    m.Next();
    EXPECT_EQ(m.currentLevel, 2);
    EXPECT_EQ(m.countMax, 4);
    EXPECT_EQ(m.rewardCoin, 9);
    EXPECT_EQ(m.type, MissionType::PICKUP);
}

TEST(MissionBase, StoredLevelsAtTheLimitSaturate) {
    constexpr int kMax = std::numeric_limits<int>::max();
    for (const KindCase& k : kKinds) {
        MissionBase m;
        (m.*k.create)(kMax);
        // A cleared-stage goal is level + 1, which would overflow here; goals and coins stop at
        // the int limit instead, and Next leaves the level there too.
        EXPECT_EQ(m.countMax, kMax) << static_cast<int>(k.type);
        EXPECT_EQ(m.rewardCoin, kMax) << static_cast<int>(k.type);
        m.Next();
        EXPECT_EQ(m.currentLevel, kMax);
    }
    EXPECT_EQ(MissionBase::GetWeaponLevelUpCount(kMax), kMax);
}

TEST(MissionBase, TextsInBothLanguages) {
    struct Case {
        MissionType type;
        int goal;
        const char* english;
        const char* japanese;
    };
    // Text 0 is English and text 1 Japanese. Types without a text of their own give an empty
    // English string and a fixed Japanese one, and so does the number 42 cast to the type.
    const Case cases[] = {
        {MissionType::WEAPONS_COUNT, 1, "Buy 1 weapon(s)", "武器を 合計1回 購入する"},
        {MissionType::WEAPON_LEVELUP, 13, "Upgrade weapons 13 time(s)",
         "武器を 合計13回 アップグレードする"},
        {MissionType::CLEARED_STAGE, 1, "Clear the stage 1", "ステージ1をクリアする"},
        {MissionType::TOTAL_CLEARED, 10, "Clear stages 10 times",
         "全ステージ累計で10回クリア(再戦可)"},
        {MissionType::SINGLE_RUN, 5, "", "GetMissionDesc()が未実装"},
        {MissionType::MULTIPLIER, 5, "", "GetMissionDesc()が未実装"},
        {static_cast<MissionType>(42), 5, "", "GetMissionDesc()が未実装"},
    };
    for (const Case& c : cases) {
        MissionBase m;
        m.type = c.type;
        m.countMax = c.goal;
        auto texts = m.GetMissionDesc();
        EXPECT_EQ(texts[0], c.english);
        EXPECT_EQ(texts[1], c.japanese);
    }
    MissionBase total;
    EXPECT_EQ(total.CreateTotalCleared(2).GetMissionDesc()[0], "Clear stages 10 times");
    // The same object is reused for another kind, whose values replace the old ones: level 4 gives
    // goal 13 and 10000 + 4 * 2000 = 18000 coins.
    EXPECT_EQ(total.CreateWeaponLevelUp(4).countMax, 13);
    EXPECT_EQ(total.rewardCoin, 18000);
}

TEST(MissionBase, NoRecordMeansNoProgress) {
    // Without a record, progress is 0 rather than an error, which is below the goal of 1.
    PlayerData::Forget();
    MissionBase m;
    m.CreateClearedStage(0);
    EXPECT_EQ(m.GetProgressValue(), 0);
    EXPECT_FALSE(m.isComplete());
}

TEST_F(MissionBaseTest, ProgressIsReadLiveFromTheRecord) {
    PlayerData& pd = PlayerData::Create();
    MissionBase weapons, levels, stage, total, other;
    weapons.CreateWeaponsCount(0);
    levels.CreateWeaponLevelUp(1);
    stage.CreateClearedStage(1);
    total.CreateTotalCleared(0);
    other.type = MissionType::OBSTACLE_JUMP;

    EXPECT_EQ(weapons.GetProgressValue(), 0);
    EXPECT_EQ(levels.GetProgressValue(), 0);
    EXPECT_FALSE(weapons.isComplete());

    // Weapon progress is the list's size minus one, and duplicates count: two pistols give 1.
    pd.weapons = {"pistol", "pistol"};
    // Only levels above the first count: 3 gives 2 and 1 gives 0, so progress is 2.
    pd.weaponLevels = {{"pistol", 3}, {"rifle", 1}};
    pd.clearedStageCount = 2;
    pd.totalCleared = 2;
    EXPECT_EQ(weapons.GetProgressValue(), 1);
    EXPECT_TRUE(weapons.isComplete());
    EXPECT_EQ(levels.GetProgressValue(), 2);
    EXPECT_FALSE(levels.isComplete());  // goal 3
    EXPECT_EQ(stage.GetProgressValue(), 2);
    EXPECT_TRUE(stage.isComplete());
    EXPECT_EQ(total.GetProgressValue(), 2);
    EXPECT_FALSE(total.isComplete());
    EXPECT_EQ(other.GetProgressValue(), 0);
    // Progress equal to the goal is enough, so a mission with no counter and goal 0 is complete at
    // once.
    EXPECT_TRUE(other.isComplete());  // goal 0
    other.countMax = 1;
    EXPECT_FALSE(other.isComplete());

    // The counters can fall back.
    pd.clearedStageCount = 1;
    // Completion is not remembered: 1 is below the goal of 2 again.
    EXPECT_FALSE(stage.isComplete());
    pd.weapons.clear();
    // An empty list gives 0 - 1, as the result is not clamped at zero.
    EXPECT_EQ(weapons.GetProgressValue(), -1);
}

}  // namespace
}  // namespace mirewind
