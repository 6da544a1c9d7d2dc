/*
 * Checks the mission panel as a player meets it: opening it, claiming a reward, and seeing
 * placeholders where missions are missing. Opening fills three slots from the progress record,
 * with a row for a mission and an offer for an empty slot. A claim pays the reward, moves the
 * missions on and rebuilds the slots within the same frame. Tests therefore look at the container
 * right after a call, and step the runtime only to see old objects destroyed.
 */
#include "core/MissionUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MissionPanelFixture.h"

namespace mirewind {
namespace {

using engine::Color;
using engine::LogLevel;
using Strings = std::vector<std::string>;

class MissionUITest : public test::MissionPanelTest {};

TEST_F(MissionUITest, ANewSaveShowsTheFirstThreeMissionsWithNothingToClaim) {
    PlayerData::Create();
    Panel().Open();
    // A new record holds four missions, but the panel has three slots, so the fourth waits its
    // turn.
    EXPECT_EQ(RowNames(), (Strings{"Row0", "Row1", "Row2"}));

    struct Shown {
        const char* row;
        const char* desc;
        const char* coins;
    };
    const Shown rows[] = {
        {"Row0", "Clear the stage 1", "20,000"},
        {"Row1", "Buy 1 weapon(s)", "10,000"},
        {"Row2", "Upgrade weapons 1 time(s)", "10,000"},
    };
    for (const Shown& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(TextOf(std::string(r.row) + "/Desc"), r.desc);
        EXPECT_EQ(TextOf(std::string(r.row) + "/Reward"), "1");
        EXPECT_EQ(TextOf(std::string(r.row) + "/Coin"), r.coins);
        EXPECT_EQ(TextOf(std::string(r.row) + "/Progress"), "0 / 1");
        EXPECT_TRUE(Row(r.row)->FindChild("Progress")->ActiveInHierarchy());
        EXPECT_EQ(Row(r.row)->FindChild("Desc")->GetComponent<engine::Text>()->GetColor(),
                  Color::Black());
        ASSERT_NE(ClaimOf(r.row), nullptr);
        EXPECT_FALSE(ClaimOf(r.row)->Interactable());
        // Click returns false on a button that is not interactable, and the coins at the end show
        // that nothing was paid.
        EXPECT_FALSE(ClaimOf(r.row)->Click());
    }
    EXPECT_EQ(PlayerData::instance()->coins, 0);
}

TEST_F(MissionUITest, ClaimingFromARowPaysRanksUpAndRebuildsTheRowsAtOnce) {
    PlayerData& pd = PlayerData::Create();
    // One cleared stage meets the first mission's goal of 1, so its row shows as complete.
    pd.clearedStageCount = 1;
    Panel().Open();
    engine::GameObject* stageRow = Row("Row0");
    EXPECT_EQ(stageRow->FindChild("Desc")->GetComponent<engine::Text>()->GetColor(),
              (Color{0, 1, 0, 1}));
    EXPECT_FALSE(stageRow->FindChild("Progress")->ActiveInHierarchy());
    engine::Button* claim = ClaimOf("Row0");
    ASSERT_TRUE(claim->Interactable());

    // The reference turns empty when the object is destroyed, whereas the plain pointer would
    // dangle and could not be tested.
    engine::Ref<engine::GameObject> oldRow(stageRow);
    ASSERT_TRUE(claim->Click());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "play"));
    ASSERT_EQ(Place().GetComponent<engine::AudioSource>()->Plays().size(), 1u);
    EXPECT_EQ(Place().GetComponent<engine::AudioSource>()->Plays()[0].clip, "Claimed");

    EXPECT_EQ(pd.rank, 2);
    EXPECT_EQ(pd.exp, 0);
    // 20,000 from the mission and 30,000 from reaching rank 2.
    EXPECT_EQ(pd.coins, 20000 + 30000);
    EXPECT_EQ(pd.premium, 60);
    // Still four: the claimed mission leaves its place, and its next level goes to the end with a
    // goal of 2 and a reward of 20,500.
    ASSERT_EQ(pd.missions.size(), 4u);
    EXPECT_EQ(pd.missions[3]->type, MissionType::CLEARED_STAGE);
    EXPECT_EQ(pd.missions[3]->countMax, 2);
    EXPECT_EQ(pd.missions[3]->rewardCoin, 20500);
    EXPECT_EQ(rt->Prefs().GetInt("coins"), 50000);

    // In the same frame: the container holds only the new rows, and the old row's button no
    // longer takes a click, so the claim cannot be paid twice.
    EXPECT_EQ(RowNames(), (Strings{"Row0", "Row1", "Row2"}));
    // The other missions have moved up one slot, so the one that waited in fourth place now shows
    // in the last row.
    EXPECT_EQ(TextOf("Row0/Desc"), "Buy 1 weapon(s)");
    EXPECT_EQ(TextOf("Row1/Desc"), "Upgrade weapons 1 time(s)");
    EXPECT_EQ(TextOf("Row2/Desc"), "Clear stages 3 times");
    EXPECT_EQ(TextOf("Row2/Progress"), "0 / 3");
    // The old button may still be used here because its row is destroyed only by the coming step.
    // After that the pointer must not be touched.
    EXPECT_FALSE(claim->Click());
    EXPECT_EQ(pd.coins, 50000);

    rt->Step();
    EXPECT_FALSE(oldRow);
    EXPECT_EQ(RowNames(), (Strings{"Row0", "Row1", "Row2"}));
}

TEST_F(MissionUITest, EmptySlotsGetPlaceholderRows) {
    PlayerData& pd = PlayerData::Create();
    // Counts go down because resize can then only cut missions off; growing the list would add
    // empty entries.
    for (size_t kept : {3u, 1u, 0u}) {
        SCOPED_TRACE(kept);
        pd.missions.resize(kept);
        Panel().Open();
        Strings expected;
        // With one mission kept, the expected names are Row0, Offer1 and Offer2.
        for (size_t slot = 0; slot < 3; ++slot)
            expected.push_back((slot < kept ? "Row" : "Offer") + std::to_string(slot));
        EXPECT_EQ(RowNames(), expected);
        for (size_t slot = kept; slot < 3; ++slot) {
            auto* offer = Row("Offer" + std::to_string(slot))->GetComponent<AdsForMission>();
            ASSERT_NE(offer, nullptr);
            // The offer template names no panel, so this reference has to be set when the slot is
            // filled.
            EXPECT_EQ(offer->missionUI.Get(), &Panel());
        }
    }
}

TEST_F(MissionUITest, OpenAndCloseShowAndHideThePanel) {
    PlayerData::Create();
    Panel().Close();
    EXPECT_FALSE(World().Find("Canvas")->FindChild("Panel")->ActiveSelf());
    Panel().Open();
    // Opening twice in a row must replace the rows, not add three more.
    Panel().Open();
    rt->Step();
    EXPECT_TRUE(World().Find("Panel")->ActiveInHierarchy());
    EXPECT_EQ(RowNames(), (Strings{"Row0", "Row1", "Row2"}));
}

TEST_F(MissionUITest, WithoutARecordOpeningMakesOne) {
    ASSERT_EQ(PlayerData::instance(), nullptr);
    Panel().Open();
    ASSERT_NE(PlayerData::instance(), nullptr);
    EXPECT_EQ(PlayerData::instance()->missions.size(), 4u);
    EXPECT_EQ(TextOf("Row0/Desc"), "Clear the stage 1");
}

TEST_F(MissionUITest, MissingReferencesAreReportedAndBuildNothing) {
    PlayerData& pd = PlayerData::Create();
    // Two missions make slots 0 and 1 ask for the row template and slot 2 for the offer, so one
    // call reaches both warnings.
    pd.missions.resize(2);
    Panel().missionEntryPrefab = nullptr;
    Panel().addMissionButtonPrefab = nullptr;
    Panel().Open();
    EXPECT_TRUE(RowNames().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no missionEntryPrefab for slot 1"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no addMissionButtonPrefab for slot 2"));

    Panel().missionPlace = nullptr;
    Panel().Open();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no missionPlace"));

    // The mission is built directly and belongs to no record.
    auto stray = std::make_shared<MissionBase>();
    stray->CreateWeaponsCount(0);
    // From here on `pd` refers to a record that is gone, so it is not used again.
    PlayerData::Forget();
    Panel().Claim(stray);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no progress record to claim"));
}

}  // namespace
}  // namespace mirewind
