/*
 * Runs the stage clear action inside small cutscene lists and checks what it writes. The inputs
 * are global and local variables set by Given; the action adds bears to the premium balance and
 * origami to the coins, and raises the highest cleared stage for ordinary stages. It also reloads
 * the saved progress record, updates its mission counters and saves it. Interact starts a list and
 * runs it up to its first wait within the call, and Skip finishes the list, still applying a clear
 * that has not run yet.
 */
#include "stage/ActionStageClear.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/engine/EngineFixture.h"
#include "platform/framework/Cutscene.h"
#include "stage/StageFixture.h"

namespace mirewind {
namespace {

// A stage whose clear list banks first and then waits a second, and a second list that waits
// first, so that skipping it reaches the clear without running it.
class ActionStageClearTest : public engine::test::EngineTest {
  protected:
    ActionStageClearTest() {
        // Declares the global variables that Given sets; the two local ones belong to the scene
        // loaded below.
        content.Assets("GlobalVariables",
                       test::IntegerGlobals(
                           {ACUtil::GVAR_SELECTED_STAGE_NUMBER, ACUtil::GVAR_INVENTORY_PREMIUM,
                            ACUtil::GVAR_INVENTORY_COIN, ACUtil::GVAR_CLEARD_STAGE_NUMBER}));
        content.Scene(
            "MainStage",
            "{" + test::IntegerLocals({ACUtil::STAGE_VAR_TEDDY_BEAR, ACUtil::STAGE_VAR_ORIGAMI}) +
                R"(, "objects": [
            {"name": "Clear", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionStageClear"}, {"type": "ActionWait", "seconds": 1.0}]}]},
            {"name": "LateClear", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionWait", "seconds": 1.0}, {"type": "ActionStageClear"}]}]}]})");
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"));
    }
    // Cleared so far, stage played, premium coins and coins held; bears and origami found.
    void Given(int cleared, int selected, int premium, int coins, int bears, int origami) {
        ACUtil::SetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER, cleared);
        ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, selected);
        ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM, premium);
        ACUtil::SetGlobalInt(ACUtil::GVAR_INVENTORY_COIN, coins);
        ACUtil::SetLocalInt(ACUtil::STAGE_VAR_TEDDY_BEAR, bears);
        ACUtil::SetLocalInt(ACUtil::STAGE_VAR_ORIGAMI, origami);
    }
    framework::Cutscene& List(const char* name) {
        return *world.Find(name)->GetComponent<framework::Cutscene>();
    }
};

TEST_F(ActionStageClearTest, RaisesTheRecordForNewOrdinaryStagesAndAlwaysBanks) {
    // Stage 7 is the extra stage: it banks its finds but leaves the cleared number alone, so 6
    // stays 6 and 0 stays 0. For the others the higher number wins, as in 5 cleared and 3 played,
    // which stays 5. Sums stop at INT_MAX: INT_MAX - 1 plus 5 bears would overflow an int.
    const struct {
        const char* why;
        int cleared, selected, premium, coins, bears, origami;
        int clearedAfter, premiumAfter, coinsAfter;
    } table[] = {
        {"a new best", 2, 3, 0, 0, 4, 12, 3, 4, 12},
        {"the first clear", 0, 1, 7, 30, 0, 1, 1, 7, 31},
        {"a replay of an earlier stage", 5, 3, 10, 20, 1, 1, 5, 11, 21},
        {"the best stage again", 3, 3, 0, 0, 2, 0, 3, 2, 0},
        {"the extra stage", 6, 7, 1, 1, 3, 5, 6, 4, 6},
        {"the extra stage before any other", 0, 7, 0, 0, 0, 0, 0, 0, 0},
        {"balances at the top of the range stay there", 1, 2, INT_MAX - 1, INT_MAX, 5, 1, 2,
         INT_MAX, INT_MAX},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.why);
        Given(row.cleared, row.selected, row.premium, row.coins, row.bears, row.origami);
        // No frame is stepped before the checks, so the action has to finish within this call.
        List("Clear").Interact();
        EXPECT_TRUE(List("Clear").IsRunning()) << "the list goes on to its wait in the same frame";
        EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER), row.clearedAfter);
        EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM), row.premiumAfter);
        EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), row.coinsAfter);
        EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER), row.selected);
        // Ends the wait, so that the next row can start the list from its beginning.
        List("Clear").Skip();
    }
}

TEST_F(ActionStageClearTest, TheFindsStayCountedSoASecondClearBanksThemAgain) {
    Given(0, 2, 0, 0, 3, 4);
    List("Clear").Interact();
    // Skips the wait only, as the clear is already done. The totals prove it: two clears bank 2 x
    // 3 = 6 and 2 x 4 = 8, where a third would give 9 and 12.
    List("Clear").Skip();
    List("Clear").Interact();
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM), 6);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 8);
    EXPECT_EQ(ACUtil::GetLocalInt(ACUtil::STAGE_VAR_TEDDY_BEAR), 3);
    EXPECT_EQ(ACUtil::GetLocalInt(ACUtil::STAGE_VAR_ORIGAMI), 4);
}

TEST_F(ActionStageClearTest, ASkippedClearStillBanks) {
    Given(1, 2, 0, 0, 2, 9);
    List("LateClear").Interact();
    rt.Step();
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 0) << "still waiting";
    // The clear comes after the wait in this list, so Skip has to apply it on the way to the end:
    // the stage goes from 1 to 2, and 2 bears and 9 origami are banked.
    List("LateClear").Skip();
    EXPECT_FALSE(List("LateClear").IsRunning());
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER), 2);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM), 2);
    EXPECT_EQ(ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN), 9);
}

// The missions count from the progress record: a cleared ordinary stage raises its stage
// counter to the stage and its count of clears by one, and the record is saved with them.
TEST_F(ActionStageClearTest, AClearedOrdinaryStageRaisesTheRecordsMissionCountersAndSavesIt) {
    // The stage counter keeps the higher value while the total counts replays too: stage 2 with a
    // counter of 3 leaves 3 but takes 5 clears to 6. The extra stage changes neither, and a total
    // of INT_MAX does not wrap.
    const struct {
        const char* why;
        int selected, stageCount, total;
        int stageCountAfter, totalAfter;
    } table[] = {
        {"the first clear", 1, 0, 0, 1, 1},
        {"a new best", 4, 2, 2, 4, 3},
        {"a replay of an earlier stage", 2, 3, 5, 3, 6},
        {"the extra stage", 7, 6, 4, 6, 4},
        {"a count at the top of the range stays there", 3, 3, INT_MAX, 3, INT_MAX},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.why);
        PlayerData::Forget();
        PlayerData& record = PlayerData::Create();
        record.clearedStageCount = row.stageCount;
        record.totalCleared = row.total;
        ASSERT_TRUE(record.Save());
        // Unsaved coins are not what the clear keeps: it reloads the record first.
        record.coins = 999;
        // The global cleared number is 0 in every row, so a counter that stays at 3 after stage 2
        // shows that the record is compared with its own value and not with the global.
        Given(0, row.selected, 0, 0, 0, 0);
        List("Clear").Interact();
        List("Clear").Skip();
        // Read back from the store, since the record in memory would not show whether the clear
        // had saved.
        PlayerData& stored = PlayerData::Create();
        EXPECT_EQ(stored.clearedStageCount, row.stageCountAfter);
        EXPECT_EQ(stored.totalCleared, row.totalAfter);
        EXPECT_EQ(stored.coins, 0);
    }
    // From a new save, one clear of stage 1 completes the stage mission.
    PlayerData::Forget();
    PlayerData::Create();
    PlayerData::NewSave();
    PlayerData::instance()->clearedStageCount = 0;
    // The clear reloads the record before counting, so the zero has to be in the store by then.
    PlayerData::instance()->Save();
    Given(0, 1, 0, 0, 0, 0);
    List("Clear").Interact();
    EXPECT_TRUE(PlayerData::Create().AnyMissionComplete());
    // The record is static and outlives the fixture, so it is dropped here to keep it out of later
    // tests.
    PlayerData::Forget();
}

}  // namespace
}  // namespace mirewind
