/*
 * Fills single mission rows by hand and checks their texts, their progress and what the claim
 * button does. NewRow copies the panel's row template into the panel's container without opening
 * the panel, and FillWithMission then binds a mission and a panel to it. Several tests fill the
 * same row again, since a refill must replace the earlier binding and not add to it.
 */
#include "core/MissionEntry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/MissionBase.h"
#include "core/MissionPanelFixture.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// A row made from the panel's template, filled by hand.
class MissionEntryTest : public test::MissionPanelTest {
  protected:
    // The fixed name gives the tests a path such as "Hand/Coin" that no row built by the panel
    // shares.
    MissionEntry& NewRow() {
        engine::GameObject& row =
            World().Instantiate(Panel().missionEntryPrefab->gameObject(), &Place());
        row.SetName("Hand");
        return *row.GetComponent<MissionEntry>();
    }
};

TEST_F(MissionEntryTest, CoinsAreGroupedInTheDeviceCulture) {
    PlayerData::Create();
    auto mission = std::make_shared<MissionBase>();
    mission->CreateWeaponsCount(4);
    mission->rewardCoin = 1234567;
    // The last culture is not a known one and is expected to give the en-US grouping.
    const std::pair<const char*, const char*> cultures[] = {
        {"en-US", "1,234,567"}, {"de-DE", "1.234.567"}, {"xx-XX", "1,234,567"}};
    for (const auto& [culture, shown] : cultures) {
        rt->GetDevice().SetCulture(culture);
        NewRow().FillWithMission(mission, &Panel());
        EXPECT_EQ(TextOf("Hand/Coin"), shown) << culture;
        // Removed at once, so that "Hand/Coin" finds the next culture's row and not this one.
        World().DestroyImmediate(*Row("Hand"));
    }
}

TEST_F(MissionEntryTest, ProgressIsReadLiveWhenTheRowIsFilled) {
    PlayerData& pd = PlayerData::Create();
    // Three weapons but two different ones: the repeated pistol counts once, which gives "2 / 3".
    pd.weapons = {"pistol", "pistol", "rifle"};
    auto mission = std::make_shared<MissionBase>();
    mission->CreateWeaponsCount(1);  // goal 3
    MissionEntry& row = NewRow();
    row.FillWithMission(mission, &Panel());
    EXPECT_EQ(TextOf("Hand/Progress"), "2 / 3");
    EXPECT_EQ(TextOf("Hand/Desc"), "Buy 3 weapon(s)");
    EXPECT_EQ(TextOf("Hand/Coin"), "15,000");

    // A kind this game does not make: no text, no progress.
    MissionBase other;
    other.type = MissionType::SLIDING;
    other.countMax = 5;
    row.FillWithMission(std::make_shared<MissionBase>(other), &Panel());
    EXPECT_EQ(TextOf("Hand/Desc"), "");
    EXPECT_EQ(TextOf("Hand/Progress"), "0 / 5");
    EXPECT_FALSE(row.claimButton->Interactable());
}

TEST_F(MissionEntryTest, ARowFilledTwiceClaimsOnlyOnce) {
    PlayerData& pd = PlayerData::Create();
    pd.totalCleared = 3;
    // A copy of the pointer, which keeps the mission at hand for the last check whatever the claim
    // does to the list.
    auto total = pd.missions[3];
    MissionEntry& row = NewRow();
    row.FillWithMission(total, &Panel());
    row.FillWithMission(total, &Panel());
    ASSERT_TRUE(row.claimButton->Click());
    // 10,000 is the mission's own reward and 30,000 comes with the new rank. A second claim from
    // the same click would show in the level below.
    EXPECT_EQ(pd.coins, 10000 + 30000);
    EXPECT_EQ(total->currentLevel, 1);
}

TEST_F(MissionEntryTest, ARowThatBecameIncompleteOffersNoClaim) {
    PlayerData& pd = PlayerData::Create();
    pd.clearedStageCount = 1;
    MissionEntry& row = NewRow();
    row.FillWithMission(pd.missions[0], &Panel());
    pd.clearedStageCount = 0;
    row.FillWithMission(pd.missions[0], &Panel());
    // Forced on so that the click is not stopped by a disabled button. What is left to prevent a
    // payment is the refill and the claim itself.
    row.claimButton->SetInteractable(true);
    row.claimButton->Click();
    EXPECT_EQ(pd.coins, 0);
    EXPECT_EQ(pd.missions[0]->currentLevel, 0);
    EXPECT_TRUE(Place().FindChild("Hand/Progress")->ActiveSelf());
}

TEST_F(MissionEntryTest, WithoutAPanelOrAMissionNothingBreaks) {
    PlayerData& pd = PlayerData::Create();
    pd.clearedStageCount = 1;
    MissionEntry& row = NewRow();
    row.FillWithMission(nullptr, &Panel());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no mission to show"));

    // The click is still taken and the sound call still logged, but with no panel to pass the
    // claim to, nothing is paid.
    row.FillWithMission(pd.missions[0], nullptr);
    EXPECT_TRUE(row.claimButton->Click());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "play"));
    EXPECT_EQ(pd.coins, 0);

    // With these references gone, filling has to skip them and still reach the reward text.
    row.descText = nullptr;
    row.coinText = nullptr;
    row.progressText = nullptr;
    row.claimButton = nullptr;
    row.FillWithMission(pd.missions[0], &Panel());
    EXPECT_EQ(TextOf("Hand/Reward"), "1");
}

}  // namespace
}  // namespace mirewind
