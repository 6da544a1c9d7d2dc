/*
 * Runs a SpawnManager frame by frame in a loaded stage and checks which spawner makes each zombie,
 * when it does so and what holds it back. LoadManager writes the stage and its budget, the manager
 * takes spawners from its list into a rotation, and the tests then step time and read the result
 * back from the living zombies and the count of budget spent. Levels add spawners to that rotation
 * and replace the interval and the cap on zombies alive.
 */
#include "encounters/SpawnManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "encounters/ShootingEncounterFixture.h"
#include "platform/engine/Log.h"

namespace mirewind::test {
namespace {

using engine::LogLevel;

// Seven spawners of unfollowing zombies, spawner i at x = 10 i, so a zombie's place names
// the spawner that made it; a manager over the first `templates` of them.
std::string Encounter(int templates, const std::string& managerFields = "") {
    std::string out;
    std::string list;
    // All seven spawner objects go into the scene whatever `templates` says; only the first ones
    // are named in the manager's list. That lets a test shorten the list and still ask Template(i)
    // for the others.
    for (int i = 0; i < 7; ++i) {
        out += R"({"name": "S)" + std::to_string(i) + R"(", "position": [)" +
               std::to_string(10 * i) + R"(, 0, 0], "components": [{"type": "Spawner",
                "ObjectSpawn": {"template": "Shamble"}, "onStartStageObject": "Encounter"}]},)";
        if (i < templates)
            list += (i ? ", \"S" : "\"S") + std::to_string(i) + "\"";
    }
    // The extra fields follow the closing bracket of the list directly, so a caller's text has to
    // begin with its own comma.
    return out + R"({"name": "Manager", "components": [{"type": "SpawnManager",
                "SpawnersTemplete": [)" +
           list + "]" + managerFields + "}]}";
}

class SpawnManagerTest : public ShootingEncounterTest {
  protected:
    // The scene sets the budget directly: no ShootingEvent writes it here.
    void LoadManager(int budget, const std::string& managerFields = "", int templates = 7) {
        LoadStage(R"({"name": "Encounter"},)" + Encounter(templates, managerFields), 0, budget);
    }
    SpawnManager& Manager() const { return On<SpawnManager>("Manager"); }
    Spawner* Template(int i) const { return &On<Spawner>(("S" + std::to_string(i)).c_str()); }
    // Raw pointers let a whole rotation be compared with an expected vector at once, so order and
    // repeats count as well as membership.
    std::vector<Spawner*> RotationNow() const {
        std::vector<Spawner*> out;
        for (const auto& s : Manager().Rotation())
            out.push_back(s.Get());
        return out;
    }
    // Which spawner made each zombie alive, oldest first.
    std::vector<int> MadeBy() const {
        // The x position divided by 10 and rounded gives the index: a zombie at 20 gives 2, and so
        // does one that stands at 23.
        std::vector<int> out;
        for (engine::GameObject* z : Zombies())
            out.push_back(static_cast<int>(std::lround(z->transform().Position().x / 10.0f)));
        return out;
    }
    // 1 s strictly passed since the last tick: the ninth frame of 1/8 s.
    static constexpr int kFirstInterval = 9;
};

// A level is reported only at the exact count: 5 gives level 1, while 4 and 6 give nothing. A
// caller that jumps over a threshold therefore misses that level, which is why the loop tries the
// counts in between too.
TEST_F(SpawnManagerTest, KillCountsReachTheLevelsAtFiveTenTwentyFortyAndSeventy) {
    for (int killed = -1; killed <= 100; ++killed) {
        SCOPED_TRACE(killed);
        std::optional<int> expected;
        switch (killed) {
            case 5:
                expected = 1;
                break;
            case 10:
                expected = 2;
                break;
            case 20:
                expected = 3;
                break;
            case 40:
                expected = 4;
                break;
            case 70:
                expected = 5;
                break;
            default:
                break;
        }
        EXPECT_EQ(SpawnManager::LevelReachedAt(killed), expected);
    }
}

TEST_F(SpawnManagerTest, EachLevelAddsItsSpawnerAndSetsItsIntervalAndCap) {
    struct Row {
        int level;
        std::vector<int> added;
        float timeSpawn;
        int cap;
    };
    // Level 0 appends spawners 0 and 1 again to a rotation that already holds them, so its row
    // expects 0, 1, 0, 1. The last three rows show that -1, 6 and 99 are handled like level 5.
    const std::vector<Row> table = {
        {0, {0, 1}, 1.0f, 3}, {1, {2}, 0.8f, 4},  {2, {3}, 0.7f, 5},
        {3, {4}, 0.6f, 6},    {4, {5}, 0.6f, 7},  {5, {6}, 0.5f, 8},
        {6, {6}, 0.5f, 8},    {-1, {6}, 0.5f, 8}, {99, {6}, 0.5f, 8},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.level);
        // A fresh stage for each row, because a level appends to the rotation and would otherwise
        // build on the row before.
        LoadManager(10);
        EXPECT_EQ(RotationNow(), (std::vector<Spawner*>{Template(0), Template(1)}))
            << "the manager starts at level 0";
        Manager().SpawnerLevel(row.level);
        std::vector<Spawner*> expected{Template(0), Template(1)};
        for (int i : row.added)
            expected.push_back(Template(i));
        EXPECT_EQ(RotationNow(), expected);
        EXPECT_FLOAT_EQ(Manager().TimeSpawn, row.timeSpawn);
        EXPECT_EQ(Manager().EnemyInStageMax, row.cap);
    }
}

TEST_F(SpawnManagerTest, ALevelWhoseSpawnerIsMissingChangesNothing) {
    // Five entries are indices 0 to 4. Level 3 takes index 4, the last one there is.
    LoadManager(10, R"(, "TimeSpawn": 2.0)", 5);
    Manager().SpawnerLevel(3);
    ASSERT_EQ(Manager().Rotation().size(), 3u);
    ASSERT_FLOAT_EQ(Manager().TimeSpawn, 0.6f);
    // Levels 4 and 5 need indices 5 and 6. The interval and cap still show level 3's 0.6 and 6
    // afterwards, so a level that can't get its spawner must write nothing at all.
    for (int level : {4, 5}) {
        SCOPED_TRACE(level);
        Manager().SpawnerLevel(level);
        EXPECT_EQ(Manager().Rotation().size(), 3u);
        EXPECT_FLOAT_EQ(Manager().TimeSpawn, 0.6f);
        EXPECT_EQ(Manager().EnemyInStageMax, 6);
    }
    EXPECT_TRUE(log.Contains(LogLevel::Error, "SpawnersTemplete has 5 entries"));
}

TEST_F(SpawnManagerTest, WithTooFewSpawnersToStartItNeverSpendsTheBudget) {
    // Level 0 takes its two spawners together or not at all: index 0 exists here, yet it stays out
    // because index 1 is missing.
    LoadManager(10, "", 1);
    EXPECT_TRUE(Manager().Rotation().empty()) << "level 0 needs two: none is taken";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the level needs index 1"));
    rt.RunSeconds(5.0f);
    EXPECT_EQ(Alive(), 0u);
    EXPECT_EQ(Spawned(), 0);
}

TEST_F(SpawnManagerTest, SpawnsOneIntervalAfterTheStartInTurnUntilTheBudgetIsSpent) {
    // A cap of 10 lies well above the budget of 3, so only the budget can stop the spawning here.
    LoadManager(3, R"(, "EnemyInStageMax": 10)");
    EXPECT_EQ(Manager().EnemySpawnMax, 3);
    EXPECT_EQ(FramesUntilAlive(1, 30), kFirstInterval);
    EXPECT_EQ(Spawned(), 1);
    EXPECT_EQ(FramesUntilAlive(3, 30), 2 * kFirstInterval);
    // With two spawners in the rotation the turn wraps after the second, so the third zombie comes
    // from spawner 0 again.
    EXPECT_EQ(MadeBy(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Spawned(), 3);

    rt.RunSeconds(5.0f);
    EXPECT_EQ(Alive(), 3u) << "the budget is spent";

    // The copy of the budget stands; room under it lets the manager go on.
    ACUtil::SetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES, 2);
    // The count is now 2 of 3, so one more zombie fits. The interval may have run out during the
    // blocked seconds, hence at most one interval rather than exactly one.
    EXPECT_LE(FramesUntilAlive(4, 30), kFirstInterval);
    EXPECT_EQ(MadeBy().back(), 1);
    EXPECT_EQ(Spawned(), 3);
}

TEST_F(SpawnManagerTest, ASpawnerAddedLaterIsReachedWhenTheTurnComesToIt) {
    LoadManager(20, R"(, "EnemyInStageMax": 20, "TimeSpawn": 0.25)");
    ASSERT_GT(FramesUntilAlive(1, 30), 0);
    ASSERT_EQ(Manager().CurrentSpawn(), 1);
    // The turn stands at 1 and is not moved by the new level, so spawner 2 comes after spawner 1.
    // Level 1 also lowers the cap from 20 to 4, which makes four the most zombies this test can
    // wait for.
    Manager().SpawnerLevel(1);
    ASSERT_GT(FramesUntilAlive(4, 60), 0);
    EXPECT_EQ(MadeBy(), (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(SpawnManagerTest, AtTheCapItSpawnsOnTheFirstFrameADeadZombieIsGone) {
    LoadManager(10, R"(, "EnemyInStageMax": 2)");
    ASSERT_GT(FramesUntilAlive(2, 40), 0);
    rt.RunSeconds(5.0f);
    EXPECT_EQ(Alive(), 2u);

    engine::Ref<engine::GameObject> dying = Zombies().front();
    Shoot(*dying);
    // The reference turns false once the object is destroyed, which marks the exact frame the
    // place comes free.
    while (dying) {
        rt.Step();
        ASSERT_EQ(Alive(), dying ? 2u : 1u) << "a dying zombie counts until it is removed";
    }
    // One step is enough: the interval ran out long ago while the cap held the manager back, so no
    // new wait begins.
    rt.Step();
    EXPECT_EQ(Alive(), 2u);
    EXPECT_EQ(Spawned(), 3);
}

TEST_F(SpawnManagerTest, NoBudgetMeansNoZombie) {
    // A negative budget has to act like an empty one.
    for (int budget : {0, -1}) {
        SCOPED_TRACE(budget);
        LoadManager(budget);
        rt.RunSeconds(5.0f);
        EXPECT_EQ(Alive(), 0u);
        EXPECT_EQ(Spawned(), 0);
    }
}

TEST_F(SpawnManagerTest, AMissingSpawnerLosesItsTurnWithoutSpendingTheBudget) {
    LoadStage(R"({"name": "Encounter"},)" + Encounter(7, R"(, "EnemyInStageMax": 10)"), 0, 10);
    engine::Ref<engine::GameObject> second = world.Find("S1");
    // Destroyed after loading, so the rotation keeps an entry that leads nowhere. The turns then
    // go 0, nothing, 0, and the empty turn leaves the spent count alone.
    world.DestroyImmediate(*second);
    ASSERT_GT(FramesUntilAlive(2, 60), 0);
    EXPECT_EQ(MadeBy(), (std::vector<int>{0, 0}));
    EXPECT_EQ(Spawned(), 2);
}

}  // namespace
}  // namespace mirewind::test
