#include "encounters/EnemyHealth.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <string>
#include <vector>

#include "encounters/RemoveZombies.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/Collider.h"
#include "platform/engine/physics/PhysicsSystem.h"
#include "platform/framework/NonPlayerCharacter.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

// Stands in for the encounter: counts the kill reports it receives.
class EnemyHealthKillProbe : public engine::Component {
    MW_REFLECTED(EnemyHealthKillProbe, engine::Component)
  public:
    int reports = 0;
    void CheckEnemyShoot() { ++reports; }
};

MW_REGISTER(EnemyHealthKillProbe) {
    type.Operation("CheckEnemyShoot", &EnemyHealthKillProbe::CheckEnemyShoot);
}

namespace {

using engine::LogLevel;
using engine::test::kFrame;

// The zombie rig as the stage carries it: its animator, its voice, a blood effect on a child,
// a body collider and a head the gun can hit, a framework character, and the kill report going
// to "Encounter". "Ghoul" has another rig and no collider; "Folder" keeps two zombies for the
// sweep that clears an encounter.
// One zombie of the stage rig at `path`: its animator, its voice, a body collider, a head the
// gun can hit, a framework character, a blood effect, and the kill report to "Encounter".
std::string Zombie(const std::string& name, const std::string& path, float x) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 0, 10],
        "components": [
            {"type": "Animator", "runtimeAnimatorController": "Zombi Animation Controller"},
            {"type": "AudioSource", "playOnAwake": false, "clip": "Groan"},
            {"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 1, 0]},
            {"type": "NonPlayerCharacter"},
            {"type": "EnemyHealth", "enemyAudio": ")" +
           path + R"(", "deathClip": "Scream", "onStartStageObject": "Encounter"}],
        "children": [
            {"name": "Head", "position": [0, 2.3, 0],
             "components": [{"type": "SphereCollider", "radius": 0.3}]},
            {"name": "Blood", "components": [{"type": "ParticleSystem", "playOnAwake": false}]}]})";
}

// The stage in small: "Zombie" stands in the line of fire, "Ghoul" has another rig and no
// collider, and "Folder" keeps two zombies for the sweep that clears an encounter.
std::string Scene(bool withDisplay) {
    const std::string display = withDisplay ? R"({"name": "Hud", "tag": "GameTimeCanvas",
                         "components": [{"type": "GameTimeUI"}]},)"
                                            : "";
    return R"({"objects": [
        {"name": "Player", "tag": "Player"},)" +
           display + R"(
        {"name": "Encounter", "components": [{"type": "EnemyHealthKillProbe"}]},)" +
           Zombie("Zombie", "Zombie", 0.0f) + R"(,
        {"name": "Ghoul", "position": [5, 0, 10], "components": [
            {"type": "Animator", "runtimeAnimatorController": "Ghoul Controller"},
            {"type": "NonPlayerCharacter"},
            {"type": "EnemyHealth", "onStartStageObject": "Encounter"}]},
        {"name": "Folder", "components": [{"type": "RemoveZombies"}], "children": [)" +
           Zombie("First", "Folder/First", -5.0f) + "," + Zombie("Second", "Folder/Second", -8.0f) +
           "]}]}";
}

class EnemyHealthTest : public engine::test::EngineTest {
  protected:
    // The object goes this long after the killing hit.
    static constexpr float kRemoval = EnemyHealth::kSinkDelay + EnemyHealth::kSinkTime;

    EnemyHealthTest() {
        content.Assets("GlobalVariables", R"({"type": "GlobalVariablesAsset",
            "name": "GlobalVariables", "variables": [
            {"id": 31, "label": "GVAR_MAX_BASE_LIFE", "type": "Integer", "value": 3},
            {"id": 32, "label": "GVAR_INCREASED_EX_LIFE", "type": "Integer", "value": 0}]})");
        content.Assets("Rigs", R"([
            {"type": "AnimatorController", "name": "Zombi Animation Controller",
             "parameters": [{"name": "Death", "type": "Bool"}, {"name": "Hit", "type": "Trigger"},
                            {"name": "Speed", "type": "Float"}]},
            {"type": "AnimatorController", "name": "Ghoul Controller",
             "parameters": [{"name": "Death", "type": "Bool"}, {"name": "Hit", "type": "Trigger"},
                            {"name": "Speed", "type": "Float"}]}])");
        content.Assets("Sounds", R"([{"type": "AudioClip", "name": "Groan", "length": 0.25},
                                     {"type": "AudioClip", "name": "Scream", "length": 1.0}])");
    }

    void Load(bool withDisplay = true) {
        content.Scene("MainStage", Scene(withDisplay));
        ASSERT_TRUE(rt.Scenes().LoadNow("MainStage"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        rt.Step();
    }

    // "Root" or "Root/Child".
    engine::GameObject* Object(const std::string& path) const {
        const size_t slash = path.find('/');
        engine::GameObject* root = world.Find(path.substr(0, slash));
        if (!root || slash == std::string::npos)
            return root;
        return root->FindChild(path.substr(slash + 1));
    }
    template <typename T>
    T& On(const char* path) const {
        engine::GameObject* o = Object(path);
        EXPECT_NE(o, nullptr) << path;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    EnemyHealth& Health(const char* zombie = "Zombie") const { return On<EnemyHealth>(zombie); }
    int Reports() const { return On<EnemyHealthKillProbe>("Encounter").reports; }
    int HitReactions(const char* zombie = "Zombie") const {
        return On<engine::Animator>(zombie).TriggerCount("Hit");
    }
    size_t VoicePlays() const { return On<engine::AudioSource>("Zombie").Plays().size(); }
    int BloodPlays() const {
        return world.Find("Zombie")
            ->FindChild("Blood")
            ->GetComponent<engine::ParticleSystem>()
            ->PlayCount();
    }

    // Shoots along the ground line at the zombie's head, the way the gun does: a ray, then the
    // damage sent upwards from whatever collider it met. Answers the object hit.
    engine::GameObject* ShootHead(int damage) {
        auto hit = rt.Service<engine::PhysicsSystem>().Raycast({0, 2.3f, 0}, {0, 0, 1}, 50.0f);
        if (!hit || !hit->gameObject())
            return nullptr;
        hit->gameObject()->SendMessageUpwards("ApplyDamage", damage);
        return hit->gameObject();
    }
    void Hit(int damage, const char* zombie = "Zombie") {
        ASSERT_TRUE(Object(zombie)->SendMessage("ApplyDamage", damage));
    }
};

struct HitsCase {
    const char* name;
    std::vector<int> hits;
    int health;
    bool dead;
    int reactions;
};

class EnemyHealthHits : public EnemyHealthTest, public ::testing::WithParamInterface<HitsCase> {};

// Each hit is a frame apart, as shots are; every one plays the voice and the blood.
TEST_P(EnemyHealthHits, HealthFallsAndOnlyTheHitsThatLeaveItStandingReact) {
    const HitsCase& c = GetParam();
    Load();
    for (int damage : c.hits) {
        ASSERT_EQ(ShootHead(damage), world.Find("Zombie")->FindChild("Head"));
        rt.Step();
    }
    EXPECT_EQ(Health().currentHealth, c.health);
    EXPECT_EQ(Health().IsDead(), c.dead);
    EXPECT_EQ(HitReactions(), c.reactions);
    EXPECT_EQ(Reports(), c.dead ? 1 : 0);
    EXPECT_EQ(On<engine::Animator>("Zombie").GetBool("Death"), c.dead);
    EXPECT_EQ(VoicePlays(), c.hits.size() + (c.dead ? 1 : 0)) << "the groans, then the scream";
    EXPECT_EQ(BloodPlays(), static_cast<int>(c.hits.size()));
}

INSTANTIATE_TEST_SUITE_P(Hits, EnemyHealthHits,
                         ::testing::Values(HitsCase{"ThreeOfThirty", {30, 30, 30}, 10, false, 3},
                                           HitsCase{"FourOfThirty", {30, 30, 30, 30}, -20, true, 3},
                                           HitsCase{"ExactlyToZero", {60, 40}, 0, true, 1},
                                           HitsCase{"OneShort", {99}, 1, false, 1},
                                           HitsCase{"Overkill", {250}, -150, true, 0},
                                           HitsCase{"NoDamage", {0}, 100, false, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EnemyHealthTest, DeathReportsOnceScreamsAndRemovesTheZombieThreeAndAHalfSecondsLater) {
    Load();
    On<engine::AudioSource>("Zombie").ClearPlays();
    ShootHead(100);
    EXPECT_TRUE(Health().IsDead());
    EXPECT_EQ(Reports(), 1);
    EXPECT_TRUE(On<engine::Animator>("Zombie").GetBool("Death"));
    ASSERT_EQ(VoicePlays(), 2u);
    EXPECT_EQ(On<engine::AudioSource>("Zombie").Plays().back().clip, "Scream");
    EXPECT_FALSE(On<engine::Collider>("Zombie").InWorld()) << "the body collider is switched off";
    EXPECT_TRUE(
        world.Find("Zombie")->FindChild("Head")->GetComponent<engine::Collider>()->InWorld())
        << "only the first collider on the zombie's own object";

    const int frames = static_cast<int>(kRemoval / kFrame);
    rt.Run(frames - 1);
    ASSERT_NE(world.Find("Zombie"), nullptr) << "still there just before 3.5 seconds";
    EXPECT_EQ(Reports(), 1) << "the dying zombie does not report again";
    rt.Step();
    EXPECT_EQ(world.Find("Zombie"), nullptr);
    EXPECT_EQ(Reports(), 1);
}

TEST_F(EnemyHealthTest, HitsOnADyingZombieChangeNothing) {
    Load();
    Hit(120);
    rt.Step();
    On<engine::AudioSource>("Zombie").ClearPlays();
    const int blood = BloodPlays();
    for (int damage : {30, 500, -40}) {
        Hit(damage);
        rt.Step();
    }
    EXPECT_EQ(Health().currentHealth, -20);
    EXPECT_EQ(VoicePlays(), 0u);
    EXPECT_EQ(BloodPlays(), blood);
    EXPECT_EQ(HitReactions(), 0);
    EXPECT_EQ(Reports(), 1);
}

// The head sits on a child: the gun's message finds the health on the parent, and once the
// body collider is off a ray along the body line passes where the zombie stood.
TEST_F(EnemyHealthTest, ShotsReachTheHealthFromAChildColliderAndTheDeadBodyStopsRays) {
    Load();
    auto body = rt.Service<engine::PhysicsSystem>().Raycast({0, 1, 0}, {0, 0, 1}, 50.0f);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->gameObject(), world.Find("Zombie"));
    ShootHead(40);
    EXPECT_EQ(Health().currentHealth, 60);
    ShootHead(60);
    ASSERT_TRUE(Health().IsDead());
    EXPECT_FALSE(rt.Service<engine::PhysicsSystem>().Raycast({0, 1, 0}, {0, 0, 1}, 50.0f));
}

TEST_F(EnemyHealthTest, HitsPauseTheCharacterHalfASecondAndFreeItAtTwiceItsPace) {
    Load();
    auto& npc = On<framework::NonPlayerCharacter>("Zombie");
    npc.walkSpeedScale = 0.7f;
    npc.runSpeedScale = 1.5f;
    npc.FollowObject(world.Find("Player"));
    Hit(10);
    EXPECT_EQ(npc.walkSpeedScale, 0.0f);
    rt.Run(2);
    // A second hit a quarter of a second into the first pause.
    Hit(10);
    rt.Run(2);
    EXPECT_EQ(npc.walkSpeedScale, 2.0f) << "the first pause to end frees the character";
    rt.Run(2);
    EXPECT_EQ(npc.walkSpeedScale, 2.0f);
    EXPECT_EQ(npc.runSpeedScale, 1.5f) << "hits leave the run pace alone";
    EXPECT_TRUE(npc.IsFollowing());
    EXPECT_EQ(HitReactions(), 2);
}

TEST_F(EnemyHealthTest, AKillDuringAHitPauseStopsTheCharacterThenThePauseEndsAtTwo) {
    Load();
    auto& npc = On<framework::NonPlayerCharacter>("Zombie");
    npc.FollowObject(world.Find("Player"));
    Hit(50);
    rt.Step();
    Hit(50);
    EXPECT_FALSE(npc.IsFollowing());
    EXPECT_EQ(npc.walkSpeedScale, 0.0f);
    EXPECT_EQ(npc.runSpeedScale, 0.0f);
    rt.Run(4);
    EXPECT_EQ(npc.walkSpeedScale, 2.0f);
    EXPECT_EQ(npc.runSpeedScale, 0.0f);
    EXPECT_FALSE(npc.IsFollowing());
}

TEST_F(EnemyHealthTest, AnotherRigTakesDamageAndDiesWithoutAHitAnimation) {
    Load();
    Hit(60, "Ghoul");
    rt.Step();
    EXPECT_EQ(Health("Ghoul").currentHealth, 40);
    EXPECT_EQ(HitReactions("Ghoul"), 0);
    EXPECT_EQ(On<framework::NonPlayerCharacter>("Ghoul").walkSpeedScale, 0.0f)
        << "the pause still holds the character";
    Hit(60, "Ghoul");
    EXPECT_TRUE(Health("Ghoul").IsDead());
    EXPECT_EQ(Reports(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no collider"));
    rt.Run(static_cast<int>(kRemoval / kFrame));
    EXPECT_EQ(world.Find("Ghoul"), nullptr);
}

struct PlayerDamageCase {
    const char* name;
    bool withEncounter;
    bool withDisplay;
    int reports;
    int livesLost;
};

class EnemyHealthPlayerDamage : public EnemyHealthTest,
                                public ::testing::WithParamInterface<PlayerDamageCase> {};

TEST_P(EnemyHealthPlayerDamage, HurtingThePlayerCountsAKillAndTakesALifeButLeavesTheZombie) {
    const PlayerDamageCase& c = GetParam();
    Load(c.withDisplay);
    if (!c.withEncounter)
        Health().onStartStageObject.Reset();
    auto* hud = c.withDisplay ? &On<GameTimeUI>("Hud") : nullptr;
    const int lives = hud ? hud->Life() : 0;
    ASSERT_TRUE(world.Find("Zombie")->SendMessage("PlayerDamage"));
    rt.Step();
    EXPECT_EQ(Reports(), c.reports);
    if (hud)
        EXPECT_EQ(lives - hud->Life(), c.livesLost);
    else
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "no object tagged \"GameTimeCanvas\""));
    EXPECT_EQ(Health().currentHealth, 100);
    EXPECT_FALSE(Health().IsDead());
    rt.Run(static_cast<int>(kRemoval / kFrame) + 1);
    EXPECT_NE(world.Find("Zombie"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PlayerDamage, EnemyHealthPlayerDamage,
                         ::testing::Values(PlayerDamageCase{"WithEncounter", true, true, 1, 1},
                                           PlayerDamageCase{"WithoutEncounter", false, true, 0, 1},
                                           PlayerDamageCase{"WithoutDisplay", true, false, 1, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// The sweep that ends an encounter kills every zombie under its folder; one already dying
// must not be counted a second time, nor have its removal put off.
TEST_F(EnemyHealthTest, ClearingAFolderCountsAZombieAlreadyDyingOnce) {
    Load();
    Hit(200, "Folder/First");
    EXPECT_EQ(Reports(), 1);
    rt.Run(2);
    ASSERT_TRUE(world.Find("Folder")->SendMessage("RemoveAll"));
    EXPECT_EQ(Reports(), 2);
    EXPECT_TRUE(Health("Folder/Second").IsDead());
    const int frames = static_cast<int>(kRemoval / kFrame);
    rt.Run(frames - 2);
    EXPECT_EQ(world.Find("Folder")->ChildCount(), 1u) << "the first goes on its own schedule";
    rt.Run(2);
    EXPECT_EQ(world.Find("Folder")->ChildCount(), 0u);
    EXPECT_EQ(Reports(), 2);
}

// A death sequence run again by hand does repeat: only the sweep looks at IsDead.
TEST_F(EnemyHealthTest, DeathItselfDoesNotLookAtWhetherTheZombieIsDead) {
    Load();
    Health().Death();
    Health().Death();
    EXPECT_EQ(Reports(), 2);
    rt.Run(static_cast<int>(kRemoval / kFrame));
    EXPECT_EQ(world.Find("Zombie"), nullptr);
}

}  // namespace
}  // namespace mirewind
