/*
 * Checks that the stage-clearing cheat counts a stage, saves the counters and refreshes the
 * mission panel only while that is open. It also has to work with no panel and no progress record.
 */
#include "core/MissionCheat.h"

#include <gtest/gtest.h>

#include "core/MissionPanelFixture.h"

namespace mirewind {
namespace {

class MissionCheatTest : public test::MissionPanelTest {
  protected:
    // Adds another component on each call, so a test calls it once and keeps the reference.
    MissionCheat& Cheat() {
        auto& cheat = World().Find("Canvas")->AddComponent<MissionCheat>();
        cheat.missionUI = engine::Ref<MissionUI>(&Panel());
        return cheat;
    }
};

TEST_F(MissionCheatTest, AClearedStageIsSavedAndTheOpenPanelShowsIt) {
    MissionCheat& cheat = Cheat();
    PlayerData::Create();
    Panel().Open();
    // The first mission asks for one cleared stage, so it stands at 0 of 1 until the cheat runs.
    ASSERT_FALSE(ClaimOf("Row0")->Interactable());
    cheat.CheatClearStage();
    EXPECT_EQ(PlayerData::instance()->clearedStageCount, 1);
    EXPECT_EQ(PlayerData::instance()->totalCleared, 1);
    EXPECT_EQ(rt->Prefs().GetInt("clearedStageCount"), 1);
    EXPECT_EQ(rt->Prefs().GetInt("totalCleared"), 1);
    EXPECT_TRUE(ClaimOf("Row0")->Interactable());

    // A closed panel stays closed.
    Panel().Close();
    cheat.CheatClearStage();
    EXPECT_FALSE(Panel().gameObject().ActiveSelf());
    EXPECT_EQ(PlayerData::instance()->totalCleared, 2);
}

TEST_F(MissionCheatTest, WithoutARecordOneIsMadeFirst) {
    MissionCheat& cheat = Cheat();
    // The fixture has made no record, so the cheat has neither panel nor progress to start from.
    cheat.missionUI = nullptr;
    cheat.CheatClearStage();
    ASSERT_NE(PlayerData::instance(), nullptr);
    EXPECT_EQ(PlayerData::instance()->clearedStageCount, 1);
    EXPECT_EQ(PlayerData::instance()->missions.size(), 4u);
}

}  // namespace
}  // namespace mirewind
