/*
 * Checks which zombies RemoveAll kills in a folder, how the encounter counts them and when their
 * bodies go. Each test loads the same stage, calls RemoveAll on the folder and reads the result
 * from the ShootingEvent's kill count and from each zombie's EnemyHealth. Deaths are counted at
 * once, while the objects stay in the world until kRemoval has passed, so the tests step time
 * before they look for missing bodies.
 */
#include "encounters/RemoveZombies.h"

#include <gtest/gtest.h>

#include "encounters/ShootingEncounterFixture.h"
#include "platform/engine/Log.h"

namespace mirewind::test {
namespace {

using engine::LogLevel;

// A folder of three zombies, one of which carries a zombie of its own, and a child without
// health; a zombie outside the folder.
constexpr const char* kFolder = R"(
    {"name": "Encounter", "components": [{"type": "ShootingEvent"}]},
    {"name": "Zombies", "components": [{"type": "RemoveZombies"}], "children": [
        {"name": "Z1", "tag": "EnemyZombie", "components": [{"type": "Animator"},
            {"type": "EnemyHealth", "onStartStageObject": "Encounter"}]},
        {"name": "Lamp"},
        {"name": "Z2", "tag": "EnemyZombie", "components": [{"type": "Animator"},
            {"type": "EnemyHealth", "onStartStageObject": "Encounter"}]},
        {"name": "Z3", "tag": "EnemyZombie", "components": [{"type": "Animator"},
            {"type": "EnemyHealth", "onStartStageObject": "Encounter"}], "children": [
            {"name": "Rider", "tag": "EnemyZombie", "components": [{"type": "Animator"},
                {"type": "EnemyHealth", "onStartStageObject": "Encounter"}]}]}]},
    {"name": "Stray", "tag": "EnemyZombie", "components": [{"type": "Animator"},
        {"type": "EnemyHealth", "onStartStageObject": "Encounter"}]})";

class RemoveZombiesTest : public ShootingEncounterTest {
  protected:
    RemoveZombiesTest() { LoadStage(kFolder); }
    void RemoveAll() const { On<RemoveZombies>("Zombies").RemoveAll(); }
    int Killed() const { return On<ShootingEvent>("Encounter").killed; }
    bool Dead(const char* path) const { return On<EnemyHealth>(path).IsDead(); }
};

TEST_F(RemoveZombiesTest, EveryDirectChildDiesOnceAndTheBodiesGo) {
    RemoveAll();
    EXPECT_EQ(Killed(), 3);
    for (const char* path : {"Z1", "Z2", "Z3"})
        EXPECT_TRUE(Dead(path)) << path;
    // Rider is a grandchild of the folder, and RemoveAll goes only one level down.
    EXPECT_FALSE(Dead("Rider"));
    EXPECT_FALSE(Dead("Stray"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Lamp has no EnemyHealth"));

    // The extra frame carries the clock past the moment of removal.
    rt.RunSeconds(kRemoval + kFrame);
    EXPECT_EQ(world.Find("Zombies")->ChildCount(), 1u) << "only the lamp is left";
    EXPECT_NE(world.Find("Stray"), nullptr);
}

TEST_F(RemoveZombiesTest, AZombieAlreadyDyingIsNotCountedAgain) {
    Shoot(*world.Find("Z2"));
    ASSERT_EQ(Killed(), 1);
    // Z2 is now dead but its body still lies in the folder, so RemoveAll meets it again.
    rt.RunSeconds(1.0f);
    RemoveAll();
    // One kill from the shot plus Z1 and Z3 makes three; counting Z2 again would give four.
    EXPECT_EQ(Killed(), 3);
    RemoveAll();
    EXPECT_EQ(Killed(), 3);

    // The reference is taken while the body exists and turns false once the object is destroyed.
    engine::Ref<engine::GameObject> first = world.Find("Z2");
    // With the second already run, this makes exactly kRemoval since the shot. Had RemoveAll
    // restarted the schedule, the body would have a second left.
    rt.RunSeconds(kRemoval - 1.0f);
    EXPECT_FALSE(first) << "it goes on the schedule of its first death";
}

TEST_F(RemoveZombiesTest, AnEmptyFolderIsNothingToDo) {
    world.DestroyImmediate(*world.Find("Z1"));
    world.DestroyImmediate(*world.Find("Z2"));
    world.DestroyImmediate(*world.Find("Z3"));
    world.DestroyImmediate(*world.Find("Lamp"));
    RemoveAll();
    EXPECT_EQ(Killed(), 0);
}

}  // namespace
}  // namespace mirewind::test
