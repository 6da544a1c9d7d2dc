/*
 * Exercises ShootingEvent together with the spawn manager, spawners, zombies and display it works
 * with. Encounter() writes the scene text, LoadStage opens it and runs one frame, and the tests
 * then add kills, either by calling CheckEnemyShoot directly or by sending zombies the messages
 * that lead to it. The level reached is read from the manager: the length of its rotation, its
 * spawn interval and its cap on zombies in the stage.
 */
#include "encounters/ShootingEvent.h"

#include <gtest/gtest.h>

#include <string>

#include "encounters/ShootingEncounterFixture.h"
#include "platform/engine/Log.h"

namespace mirewind::test {
namespace {

using engine::LogLevel;

// The encounter with a budget of 12 (the scene's own local says 40), a manager over seven
// spawners, two zombies placed by hand that report to it, and, for retargeting, a decoy that
// two of the hand-placed zombies chase and a zombie of the stage without pursuit.
std::string Encounter(const std::string& eventFields = R"(, "spawnManager": "Manager")") {
    // The names S0 to S6 go into two texts in the same order: the spawner objects, each ending in
    // a comma because more objects follow, and the manager's list, with commas only between names.
    std::string spawners;
    std::string list;
    for (int i = 0; i < 7; ++i) {
        const std::string name = "S" + std::to_string(i);
        spawners += R"({"name": ")" + name + R"(", "components": [{"type": "Spawner",
            "ObjectSpawn": {"template": "Zombie"}, "onStartStageObject": "Encounter"}]},)";
        list += (i ? ", \"" : "\"") + name + "\"";
    }
    // The scene says 7 kills so that a test can see creation clear them. The extra event fields
    // are pasted straight after that number, so they must be empty or begin with a comma.
    return spawners + R"(
        {"name": "Manager", "components": [{"type": "SpawnManager",
            "SpawnersTemplete": [)" +
           list + R"(]}]},
        {"name": "Encounter", "components": [{"type": "ShootingEvent",
            "spawnEnemyMax": 12, "killed": 7)" +
           eventFields + R"(}]},
        {"name": "Decoy", "tag": "Decoy", "position": [9, 0, 9]},
        {"name": "Chaser1", "tag": "EnemyZombie", "components": [{"type": "Animator"},
            {"type": "EnemyHealth", "onStartStageObject": "Encounter"},
            {"type": "EnemySimpleFollow", "targetTag": "Decoy"}]},
        {"name": "Chaser2", "tag": "EnemyZombie", "components": [{"type": "Animator"},
            {"type": "EnemyHealth", "onStartStageObject": "Encounter"},
            {"type": "EnemySimpleFollow", "targetTag": "Decoy", "walkAnimSpeed": 1.0}]},
        {"name": "Statue", "tag": "EnemyZombie", "components": [{"type": "EnemyHealth"}]},
        {"name": "Bystander", "tag": "Crawler", "components": [
            {"type": "EnemySimpleFollow", "targetTag": "Decoy"}]})";
}

class ShootingEventTest : public ShootingEncounterTest {
  protected:
    ShootingEvent& Event() const { return On<ShootingEvent>("Encounter"); }
    SpawnManager& Manager() const { return On<SpawnManager>("Manager"); }
    GameTimeUI& Display() const { return On<GameTimeUI>("Hud"); }
};

TEST_F(ShootingEventTest, CreationSetsTheBudgetEveryoneCopiesAndClearsTheCount) {
    LoadStage(Encounter(), 0, 40);
    EXPECT_EQ(Budget(), 12);
    EXPECT_EQ(Event().killed, 0);
    // A 40 here would mean the manager had read the stage local before the event overwrote it.
    EXPECT_EQ(Manager().EnemySpawnMax, 12);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(On<Spawner>(("S" + std::to_string(i)).c_str()).SpawnBudget(), 12) << i;
}

TEST_F(ShootingEventTest, KillCountsRaiseTheLevelOnlyAtTheirThresholds) {
    LoadStage(Encounter());
    struct Expect {
        int killed;
        size_t spawners;
        float timeSpawn;
        int cap;
    };
    // Levels start at 5, 10, 20, 40 and 70 kills, and the rows sit on each threshold and just
    // below it. Level n has n + 2 spawners and a cap of n + 3: 20 kills is level 3, so 5 spawners
    // and a cap of 6. The last rows show that nothing rises after 70.
    const Expect table[] = {
        {4, 2, 1.0f, 3},  {5, 3, 0.8f, 4},  {9, 3, 0.8f, 4},  {10, 4, 0.7f, 5},
        {19, 4, 0.7f, 5}, {20, 5, 0.6f, 6}, {39, 5, 0.6f, 6}, {40, 6, 0.6f, 7},
        {69, 6, 0.6f, 7}, {70, 7, 0.5f, 8}, {71, 7, 0.5f, 8}, {140, 7, 0.5f, 8},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.killed);
        // Kills are added one at a time and are not reset between rows, so the table must stay in
        // ascending order.
        while (Event().killed < e.killed)
            Event().CheckEnemyShoot();
        EXPECT_EQ(Display().Killed(), e.killed);
        // The size must be right before back() is read, hence the assertion that ends the test.
        ASSERT_EQ(Manager().Rotation().size(), e.spawners);
        // Spawners join in list order, so a rotation of 5 ends with S4.
        EXPECT_EQ(Manager().Rotation().back().Get(),
                  &On<Spawner>(("S" + std::to_string(e.spawners - 1)).c_str()));
        EXPECT_FLOAT_EQ(Manager().TimeSpawn, e.timeSpawn);
        EXPECT_EQ(Manager().EnemyInStageMax, e.cap);
    }
}

TEST_F(ShootingEventTest, ZombiesReportByMessageWhenTheyDieAndWhenTheyHurtThePlayer) {
    LoadStage(Encounter());
    const int lives = Display().Life();
    Shoot(*world.Find("Chaser1"), 30);
    EXPECT_EQ(Event().killed, 0) << "a hit that leaves it standing is no kill";
    Shoot(*world.Find("Chaser1"));
    EXPECT_EQ(Event().killed, 1);
    // This message costs the player a life and also counts as a kill.
    world.Find("Chaser2")->SendMessage("PlayerDamage");
    EXPECT_EQ(Event().killed, 2);
    EXPECT_EQ(Display().Killed(), 2);
    EXPECT_EQ(Display().Life(), lives - 1);

    // Hurting the player advances the levels like a kill: the fifth report reaches level 1.
    for (int i = 0; i < 3; ++i)
        world.Find("Chaser2")->SendMessage("PlayerDamage");
    EXPECT_EQ(Manager().Rotation().size(), 3u);
}

TEST_F(ShootingEventTest, WithoutADisplayKillsStillCountAndRaiseLevels) {
    // The last argument leaves the Hud out, so Display() has no object to find and only the event
    // and the manager are read.
    LoadStage(Encounter(), 0, 0, false);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no GameTimeUI"));
    for (int i = 0; i < 5; ++i)
        Event().CheckEnemyShoot();
    EXPECT_EQ(Event().killed, 5);
    EXPECT_EQ(Manager().Rotation().size(), 3u);
}

TEST_F(ShootingEventTest, WithoutAManagerALevelReachedIsOnlyLogged) {
    // The Manager object is still in the scene; only the event's reference to it is unset.
    LoadStage(Encounter(""));
    for (int i = 0; i < 5; ++i)
        Event().CheckEnemyShoot();
    EXPECT_EQ(Display().Killed(), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "5 kills reach level 1"));
}

TEST_F(ShootingEventTest, ReTargetPlayerTurnsEveryTaggedZombieOnThePlayer) {
    LoadStage(Encounter());
    Event().ReTargetPlayer();
    engine::Transform* player = &world.Find("Player")->transform();
    for (const char* name : {"Chaser1", "Chaser2"}) {
        SCOPED_TRACE(name);
        auto& follow = On<EnemySimpleFollow>(name);
        EXPECT_EQ(follow.targetTag, "Player");
        EXPECT_EQ(follow.Target(), player);
    }
    // The speed lies within 0.2 of Chaser2's walkAnimSpeed of 1.0, so between 0.8 and 1.2; the
    // small extra allows for float rounding.
    EXPECT_NEAR(On<EnemySimpleFollow>("Chaser2").RandomSpeed(), 1.0f, 0.2f + 1e-5f);
    EXPECT_EQ(On<EnemySimpleFollow>("Bystander").targetTag, "Decoy") << "not a zombie";
    // The statue has the tag but no EnemySimpleFollow, which earns a warning and does not stop the
    // others from being turned.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Statue is tagged EnemyZombie"));
}

TEST_F(ShootingEventTest, AnEncounterShotDownAsItComesSpendsItsBudgetAndClimbsTwoLevels) {
    LoadStage(Encounter());
    // The gun fires at every zombie standing, every frame; the two hand-placed chasers report
    // to the encounter too, the statue reports nowhere.
    for (int frame = 0; frame < 400 && Spawned() < 12; ++frame) {
        // Dead zombies keep their tag until their bodies go, so the loop skips them. The limit of
        // 400 frames ends the test with a failed count, not a hang, should spawning stall.
        rt.Step();
        for (engine::GameObject* zombie : Zombies())
            if (!zombie->GetComponent<EnemyHealth>()->IsDead())
                Shoot(*zombie);
    }
    // The budget is spent by now; ten more seconds would show any zombie spawned beyond it.
    rt.RunSeconds(10.0f);
    for (engine::GameObject* zombie : Zombies())
        if (!zombie->GetComponent<EnemyHealth>()->IsDead())
            Shoot(*zombie);
    EXPECT_EQ(Spawned(), 12);
    // Twelve spawned zombies and two chasers report; the statue dies without being counted.
    EXPECT_EQ(Event().killed, 14);
    EXPECT_EQ(Display().Killed(), 14);
    EXPECT_EQ(Manager().Rotation().size(), 4u) << "levels 1 and 2, at 5 and 10 kills";
    EXPECT_FLOAT_EQ(Manager().TimeSpawn, 0.7f);
    rt.RunSeconds(kRemoval + kFrame);
    EXPECT_EQ(Alive(), 0u);
}

}  // namespace
}  // namespace mirewind::test
