/*
 * Checks where a Spawner puts its zombies and effects, which random numbers it uses, and how its
 * automatic mode keeps to the interval, the number alive and the budget. The first half calls
 * Spawn directly with random values queued beforehand, and a sentinel queued behind them shows how
 * many were taken. The second half only steps time and counts frames until zombies appear. The
 * encounter object named in the scene supplies the budget and hears of the kills.
 */
#include "encounters/Spawner.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <set>
#include <string>

#include "encounters/ShootingEncounterFixture.h"
#include "encounters/ShootingEvent.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/Terrain.h"

namespace mirewind::test {
namespace {

using engine::LogLevel;

// Has to stay equal to the Spawner position written in LoadWithSpawner, since offsets are measured
// from it.
constexpr glm::vec3 kSpawnerAt{3.0f, 1.0f, -2.0f};

// An encounter with a budget of 5, a moved and turned folder for the zombies, and a spawner
// that hands its zombies to both.
class SpawnerTest : public ShootingEncounterTest {
  protected:
    // `extraFields` lands inside the Spawner component and `more` after the whole Spawner object,
    // so each must begin with a comma when it is not empty.
    void LoadWithSpawner(const std::string& extraFields = "", const std::string& more = "") {
        LoadStage(R"(
            {"name": "Encounter", "components": [{"type": "ShootingEvent", "spawnEnemyMax": 5}]},
            {"name": "Zombies", "position": [10, 0, 10], "rotation": [0, 90, 0]},
            {"name": "Spawner", "position": [3, 1, -2], "components": [{"type": "Spawner",
                "ObjectSpawn": {"template": "Zombie"}, "ParticleSpawn": {"template": "Puff"},
                "onStartStageObject": "Encounter", "parentFolder": "Zombies")" +
                  extraFields + "}]}" + more);
    }
    Spawner& TheSpawner() const { return On<Spawner>("Spawner"); }
    engine::GameObject& Folder() const { return *world.Find("Zombies"); }
    // The order must match the order in which Spawn draws: x offset, z offset, then pace. Swapped
    // values would still be accepted and would only show as a wrong position or speed.
    void QueueSpawn(int x, int z, int fast) {
        rt.GetRandom().QueueInt(x);
        rt.GetRandom().QueueInt(z);
        rt.GetRandom().QueueInt(fast);
    }
};

TEST_F(SpawnerTest, ASpawnLandsAtTheDrawnWholeUnitOffsetUnderTheFolderHandedToTheEncounter) {
    LoadWithSpawner();
    QueueSpawn(4, -5, 0);
    // Queued behind the three expected draws. If Spawn took a fourth number the sentinel would be
    // used up and DrawsLeft would no longer answer 1.
    QueueSentinel();
    TheSpawner().Spawn();

    ASSERT_EQ(Folder().ChildCount(), 1u);
    engine::GameObject& zombie = *Folder().Child(0);
    EXPECT_TRUE(zombie.ActiveInHierarchy()) << "the template is inactive; the copy walks";
    const glm::vec3 at = zombie.transform().Position();
    // The spawner stands at x 3 and z -2, so offsets of 4 and -5 give 7 and -7. The folder's own
    // place and turn must not shift the result.
    EXPECT_NEAR(at.x, 7.0f, 1e-4f);
    EXPECT_NEAR(at.y, 1.0f, 1e-4f) << "no terrain: the height is the spawner's";
    EXPECT_NEAR(at.z, -7.0f, 1e-4f);
    // A rotation and its negated quaternion are the same turn, so the absolute value of the dot
    // product is compared; close to 1 means no turn at all.
    EXPECT_GT(std::abs(glm::dot(zombie.transform().Rotation(), glm::quat(1, 0, 0, 0))), 0.9999f)
        << "unturned in the world, though the folder is turned";
    EXPECT_EQ(zombie.GetComponent<EnemyHealth>()->onStartStageObject.Get(),
              world.Find("Encounter"));
    EXPECT_FLOAT_EQ(zombie.GetComponent<EnemySimpleFollow>()->walkAnimSpeed, 1.0f);
    EXPECT_EQ(DrawsLeft(), 1u) << "x, z and the pace: three draws";
    EXPECT_EQ(Spawned(), 0) << "a direct Spawn spends no budget; its callers do";

    // The kill has to travel through the encounter reference that Spawn handed over; without it
    // neither the encounter nor the HUD would count this zombie.
    Shoot(zombie);
    EXPECT_EQ(On<ShootingEvent>("Encounter").killed, 1);
    EXPECT_EQ(On<GameTimeUI>("Hud").Killed(), 1);
}

TEST_F(SpawnerTest, TheEffectAppearsAtTheSamePointAndGoesThreeSecondsLater) {
    LoadWithSpawner();
    QueueSpawn(-1, 2, 0);
    TheSpawner().Spawn();
    engine::Ref<engine::GameObject> puff = world.Find("Puff");
    ASSERT_TRUE(puff);
    EXPECT_EQ(puff->Parent(), nullptr) << "the effect stays out of the zombie folder";
    // Spawner at (3, 1, -2) plus the drawn offsets -1 and 2 gives (2, 1, 0).
    EXPECT_LT(glm::length(puff->transform().Position() - glm::vec3(2.0f, 1.0f, 0.0f)), 1e-4f);

    const double spawnedAt = Now();
    // Steps only while the next frame still ends before the lifetime does. With 3 s and frames of
    // 1/8 s that makes 23 steps, and the single step after the loop is the 24th, on which the
    // effect must go.
    while (Now() + kFrame < spawnedAt + Spawner::kParticleLifetime) {
        rt.Step();
        ASSERT_TRUE(puff) << "gone early, at " << Now() - spawnedAt;
    }
    rt.Step();
    EXPECT_FALSE(puff);
}

TEST_F(SpawnerTest, OffsetsAreWholeUnitsFromMinusTheSizeUpToButNotIncludingIt) {
    struct Case {
        int size;
        int lowest;
        int highest;
    };
    // The upper end is left out: size 5 gives -5 to 4, size 1 gives -1 or 0. Size 0 has no range
    // to draw from and must still give 0.
    for (const Case c : {Case{0, 0, 0}, Case{1, -1, 0}, Case{5, -5, 4}}) {
        SCOPED_TRACE(c.size);
        LoadWithSpawner(R"(, "SpawnAreaSize": )" + std::to_string(c.size));
        // A fixed seed keeps the result the same on every run. With at most ten possible values,
        // 300 spawns are plenty to meet both ends of the range.
        rt.GetRandom().Seed(11);
        std::set<int> xs;
        std::set<int> zs;
        for (int i = 0; i < 300; ++i)
            TheSpawner().Spawn();
        for (const auto& zombie : Folder().Children()) {
            const glm::vec3 offset = zombie->transform().Position() - kSpawnerAt;
            EXPECT_NEAR(offset.y, 0.0f, 1e-4f);
            // Through the turned folder a world position carries a little float error.
            EXPECT_NEAR(offset.x, std::round(offset.x), 1e-4f);
            EXPECT_NEAR(offset.z, std::round(offset.z), 1e-4f);
            xs.insert(static_cast<int>(std::lround(offset.x)));
            zs.insert(static_cast<int>(std::lround(offset.z)));
        }
        // A std::set is sorted, so its first and last elements are the lowest and highest offsets
        // seen.
        for (const auto& seen : {xs, zs}) {
            EXPECT_EQ(*seen.begin(), c.lowest);
            EXPECT_EQ(*seen.rbegin(), c.highest);
        }
    }
}

TEST_F(SpawnerTest, OneDrawInTenOfTheValueOneMakesAZombieWalkFaster) {
    LoadWithSpawner(R"(, "followSpeed": 1.25)");
    struct Case {
        int draw;
        float walk;
    };
    // Only the value 1 adds to the pace: 1.25 + 0.7 = 1.95. The values 0, 2 and 9 leave
    // followSpeed as the scene gave it.
    for (const Case c : {Case{0, 1.25f}, Case{1, 1.95f}, Case{2, 1.25f}, Case{9, 1.25f}}) {
        SCOPED_TRACE(c.draw);
        QueueSpawn(0, 0, c.draw);
        TheSpawner().Spawn();
        // New zombies are appended to the folder, so the last child is the one just made.
        engine::GameObject& zombie = *Folder().Children().back();
        EXPECT_NEAR(zombie.GetComponent<EnemySimpleFollow>()->walkAnimSpeed, c.walk, 1e-5f);
    }

    rt.GetRandom().Seed(3);
    // The four zombies made from queued draws are already in the folder; starting behind them
    // keeps them out of the tally.
    const size_t before = Folder().ChildCount();
    for (int i = 0; i < 1000; ++i)
        TheSpawner().Spawn();
    int fast = 0;
    for (size_t i = before; i < Folder().ChildCount(); ++i)
        fast += Folder().Child(i)->GetComponent<EnemySimpleFollow>()->walkAnimSpeed > 1.5f;
    // One in ten of 1000 is about 100, with a spread of roughly 9.5, so the bounds of 60 and 140
    // lie some four spreads away. The 1.5 limit in the loop separates 1.25 from 1.95.
    EXPECT_GT(fast, 60);
    EXPECT_LT(fast, 140);
}

TEST_F(SpawnerTest, AZombieWithoutPursuitTakesNoPaceDraw) {
    // ObjectSpawn now stands twice in the component, and the test relies on the later one winning.
    LoadWithSpawner(R"(, "ObjectSpawn": {"template": "Shamble"})");
    // Only the two offsets are queued. A draw for the pace would take the sentinel, because this
    // kind has no follow component to give a pace to.
    rt.GetRandom().QueueInt(0);
    rt.GetRandom().QueueInt(0);
    QueueSentinel();
    TheSpawner().Spawn();
    EXPECT_EQ(Folder().ChildCount(), 1u);
    EXPECT_EQ(DrawsLeft(), 1u);
}

TEST_F(SpawnerTest, SwitchedOffItCreatesNothingAndDrawsNothing) {
    LoadWithSpawner(R"(, "Enabled": false)");
    // The sentinel is the only value queued, so even a single draw by either call would show.
    QueueSentinel();
    TheSpawner().Spawn();
    TheSpawner().OnlyOneSpawn();
    EXPECT_EQ(Folder().ChildCount(), 0u);
    EXPECT_EQ(world.Find("Puff"), nullptr);
    EXPECT_EQ(DrawsLeft(), 1u);
    // The qualified name reaches the engine's own on/off state, which the spawner's Enabled field
    // in the scene must leave untouched.
    EXPECT_TRUE(TheSpawner().engine::Component::Enabled()) << "the component itself runs on";
}

TEST_F(SpawnerTest, OnlyOneSpawnFillsAnEmptyFolderOnlyAndNeverWithoutOne) {
    LoadWithSpawner("", R"(,
        {"name": "Loose", "components": [{"type": "Spawner",
            "ObjectSpawn": {"template": "Zombie"}}]})");
    TheSpawner().OnlyOneSpawn();
    ASSERT_EQ(Folder().ChildCount(), 1u);
    // The folder now has a child, so this second call must do nothing.
    TheSpawner().OnlyOneSpawn();
    EXPECT_EQ(Folder().ChildCount(), 1u);

    // A dying zombie is still in the folder until its body goes.
    engine::Ref<engine::GameObject> first = Folder().Child(0);
    Shoot(*first);
    // Half a second before the body is removed the folder still counts as occupied. The further
    // second below goes past the removal, and only then may the call fill the folder again.
    rt.RunSeconds(kRemoval - 0.5f);
    TheSpawner().OnlyOneSpawn();
    EXPECT_EQ(Folder().ChildCount(), 1u);
    rt.RunSeconds(1.0f);
    ASSERT_FALSE(first);
    TheSpawner().OnlyOneSpawn();
    EXPECT_EQ(Folder().ChildCount(), 1u);
    EXPECT_NE(Folder().Child(0), first.Get());

    // This spawner names no parent folder, so OnlyOneSpawn has nothing to check for emptiness and
    // leaves the total at one.
    On<Spawner>("Loose").OnlyOneSpawn();
    EXPECT_EQ(Alive(), 1u);
}

// Flat terrain at height 0 under the whole stage, with a crate one unit high on it.
constexpr const char* kGround = R"(,
    {"name": "Ground", "position": [-50, 0, -50],
     "components": [{"type": "Terrain", "size": [100, 10, 100]},
                    {"type": "HeightfieldCollider"}]},
    {"name": "Crate", "position": [3, 0.5, -2],
     "components": [{"type": "BoxCollider", "size": [2, 1, 2]}]},
    {"name": "Field", "position": [20, 5, 20], "components": [{"type": "Spawner",
        "ObjectSpawn": {"template": "Zombie"}, "ParticleSpawn": {"template": "Puff"}}]},
    {"name": "Cellar", "position": [-20, -5, -20], "components": [{"type": "Spawner",
        "ObjectSpawn": {"template": "Zombie"}}]})";

TEST_F(SpawnerTest, WithATerrainAZombieLandsOnTheFirstColliderBelowFacingTheEffectUp) {
    LoadWithSpawner("", kGround);
    // The scene never names a terrain for the spawner; it has to find the one in the stage by
    // itself.
    EXPECT_EQ(TheSpawner().TerrainObj.Get(), &On<engine::Terrain>("Ground"));

    // Lifted so that the ray starts above the crate. The crate is centred at 0.5 and one unit
    // high, so its top is at 1.
    TheSpawner().transform().SetPosition({3.0f, 5.0f, -2.0f});
    TheSpawner().Spawn();
    EXPECT_NEAR(Folder().Child(0)->transform().Position().y, 1.0f, 1e-3f)
        << "on the crate, not the terrain under it";
    // This spawner stands clear of the crate, so the first thing under it is the terrain at height
    // 0. It names no folder, which is why the zombie is looked up among all the living ones.
    On<Spawner>("Field").Spawn();
    engine::GameObject* inField = Zombies().back();
    const glm::vec3 landed = inField->transform().Position();
    EXPECT_NEAR(landed.y, 0.0f, 1e-3f);
    EXPECT_NEAR(landed.x, 20.0f, 1e-4f);

    // Both effects stand on flat tops, so each points its forward axis straight up.
    int effects = 0;
    // Effects are created without a parent, so they are found among the scene's roots. Both share
    // one name, and a lookup by name would not tell the two apart.
    for (const auto& root : world.ActiveScene()->Roots()) {
        if (root->Name() != "Puff")
            continue;
        ++effects;
        EXPECT_NEAR(root->transform().Forward().y, 1.0f, 1e-4f);
    }
    EXPECT_EQ(effects, 2);
}

TEST_F(SpawnerTest, WithNothingBelowTheZombieStaysWhereItWasAimedAndTheSceneIsBlamed) {
    LoadWithSpawner("", kGround);
    // The spawner stands at height -5, already under the terrain at 0, so a ray going down meets
    // nothing.
    On<Spawner>("Cellar").Spawn();
    const glm::vec3 at = Zombies().back()->transform().Position();
    EXPECT_LT(glm::length(at - glm::vec3(-20.0f, -5.0f, -20.0f)), 1e-4f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no ground below"));
}

TEST_F(SpawnerTest, WithoutATerrainNoRayIsCastAndCollidersBelowAreIgnored) {
    LoadWithSpawner("", R"(,
        {"name": "Crate", "position": [3, 0.5, -2],
         "components": [{"type": "BoxCollider", "size": [2, 1, 2]}]})");
    EXPECT_FALSE(TheSpawner().TerrainObj);
    // The crate lies straight below this point, yet without a terrain the answer is the point
    // itself, with a zero normal and no collider.
    const engine::RaycastHit hit = TheSpawner().PositionOnTerrain({3.0f, 5.0f, -2.0f});
    EXPECT_LT(glm::length(hit.point - glm::vec3(3.0f, 5.0f, -2.0f)), 1e-6f);
    EXPECT_EQ(hit.normal, glm::vec3(0.0f));
    EXPECT_FALSE(hit.collider);
}

// Auto-spawning crawlers every half second from a budget of `budget`.
class AutoSpawnTest : public ShootingEncounterTest {
  protected:
    // The second spawner makes another kind and has no encounter, so its zombies neither use the
    // budget nor count toward the limit on crawlers.
    void LoadAuto(int budget) {
        LoadStage(R"(
            {"name": "Encounter", "components": [{"type": "ShootingEvent", "spawnEnemyMax": )" +
                  std::to_string(budget) + R"(}]},
            {"name": "Spawner", "components": [{"type": "Spawner", "AutoSpawn": true,
                "TimeSpawn": 0.5, "ObjectSpawn": {"template": "Crawler"},
                "onStartStageObject": "Encounter"}]},
            {"name": "Other", "components": [{"type": "Spawner",
                "ObjectSpawn": {"template": "Zombie"}}]})");
    }
    Spawner& Auto() const { return On<Spawner>("Spawner"); }
    static constexpr const char* kCrawler = "Crawler";
    // Strictly later than half a second after the last tick: the fifth frame of 1/8 s.
    static constexpr int kTick = 5;
};

TEST_F(AutoSpawnTest, SpawnsEachIntervalWhileFewerThanThreeOfItsKindAreAlive) {
    LoadAuto(10);
    // Zombies of another kind do not hold it back.
    for (int i = 0; i < 3; ++i)
        On<Spawner>("Other").Spawn();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // The count begins anew with each call, so every crawler takes the same five frames: four
        // make exactly 0.5 s, which is not yet past the interval.
        EXPECT_EQ(FramesUntilAlive(static_cast<size_t>(n), 20, kCrawler), kTick);
        EXPECT_EQ(Spawned(), n);
    }
    rt.RunSeconds(3.0f);
    EXPECT_EQ(Alive(kCrawler), 3u);
    EXPECT_EQ(Spawned(), 3);

    engine::Ref<engine::GameObject> dying = Zombies(kCrawler).front();
    Shoot(*dying);
    // Ends on the frame in which the body is destroyed and the reference turns false.
    while (dying) {
        rt.Step();
        ASSERT_EQ(Alive(kCrawler), dying ? 3u : 2u) << "the dying one still counts";
    }
    // The interval ran out while three were alive, so the next crawler comes on this very step
    // rather than five frames later.
    rt.Step();
    EXPECT_EQ(Alive(kCrawler), 3u) << "the first frame with fewer alive spawns at once";
    EXPECT_EQ(Spawned(), 4);
}

TEST_F(AutoSpawnTest, ABudgetUsedUpSilencesTheSpawnerForGood) {
    LoadAuto(2);
    EXPECT_EQ(Auto().SpawnBudget(), 2);
    EXPECT_EQ(FramesUntilAlive(2, 20, kCrawler), 2 * kTick);
    EXPECT_TRUE(Auto().AutoSpawn);
    // The second crawler uses the last of the budget, but the spawner notices only at its next
    // tick. That is why AutoSpawn is still true before these five frames and false after them.
    rt.Run(kTick);
    EXPECT_FALSE(Auto().AutoSpawn) << "the tick that finds the budget spent turns it off";

    // Even with the count cleared and the maximum raised to 50 nothing may appear, because
    // AutoSpawn stays off once it has been turned off.
    ACUtil::SetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES, 0);
    ACUtil::SetLocalInt(ACUtil::STAGE_VAR_MAX_ZOMBIES, 50);
    rt.RunSeconds(3.0f);
    EXPECT_EQ(Alive(kCrawler), 2u);
    EXPECT_EQ(Spawned(), 0);
}

TEST_F(AutoSpawnTest, ResetStartsTheIntervalAgain) {
    LoadAuto(10);
    // One frame short of the first spawn. After Reset the full five frames must pass again, so the
    // crawler comes on the ninth frame instead of the fifth.
    rt.Run(kTick - 1);
    Auto().Reset();
    EXPECT_EQ(FramesUntilAlive(1, 20, kCrawler), kTick);
}

TEST_F(AutoSpawnTest, NoBudgetMeansNoZombie) {
    // With nothing to spend, a tick finds the budget used up before any crawler is made and
    // switches the spawner off; a negative number acts like zero.
    for (int budget : {0, -3}) {
        SCOPED_TRACE(budget);
        LoadAuto(budget);
        rt.RunSeconds(2.0f);
        EXPECT_EQ(Alive(kCrawler), 0u);
        EXPECT_FALSE(Auto().AutoSpawn);
    }
}

}  // namespace
}  // namespace mirewind::test
