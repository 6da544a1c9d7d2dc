#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "encounters/EnemyHealth.h"
#include "encounters/EnemySimpleFollow.h"
#include "encounters/ShootingEvent.h"
#include "encounters/SpawnManager.h"
#include "encounters/Spawner.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Runtime.h"
#include "stage/GameTimeUI.h"

namespace mirewind::test {

// A shooting stage in small. The scene declares the spawn budget's two stage locals and
// carries the player, the heads-up display (unless a test leaves it out) and whatever objects
// a test adds. Zombie templates are kept inactive, as the stage keeps them:
//   "Zombie"  tagged "EnemyZombie", with health, an animator and pursuit of the player;
//   "Shamble" tagged "EnemyZombie", with health and an animator but no pursuit;
//   "Crawler" tagged "Crawler", with health and pursuit: the auto-spawn counts its own kind;
//   "Puff"    the spawn effect.
class ShootingEncounterTest : public engine::test::EngineTest {
  protected:
    static constexpr float kFrame = engine::test::kFrame;
    // A zombie's object goes this long after its death.
    static constexpr float kRemoval = EnemyHealth::kSinkDelay + EnemyHealth::kSinkTime;

    ShootingEncounterTest() {
        content.Assets("GlobalVariables", R"({"type": "GlobalVariablesAsset",
            "name": "GlobalVariables", "variables": [
            {"id": 3, "label": "GVAR_SELECTED_STAGE_NUMBER", "type": "Integer", "value": 7},
            {"id": 5, "label": "GVAR_INVENTORY_AMMO", "type": "Integer", "value": 0},
            {"id": 31, "label": "GVAR_MAX_BASE_LIFE", "type": "Integer", "value": 5},
            {"id": 32, "label": "GVAR_INCREASED_EX_LIFE", "type": "Integer", "value": 0}]})");
        content.Template("Zombie", R"({"name": "Zombie", "tag": "EnemyZombie", "active": false,
            "components": [{"type": "Animator"}, {"type": "EnemyHealth"},
                           {"type": "EnemySimpleFollow", "targetTag": "Player"}]})");
        content.Template("Shamble", R"({"name": "Shamble", "tag": "EnemyZombie",
            "active": false, "components": [{"type": "Animator"}, {"type": "EnemyHealth"}]})");
        content.Template("Crawler", R"({"name": "Crawler", "tag": "Crawler", "active": false,
            "components": [{"type": "Animator"}, {"type": "EnemyHealth"},
                           {"type": "EnemySimpleFollow", "targetTag": "Player"}]})");
        content.Template("Puff", R"({"name": "Puff"})");
    }

    // Opens "MainStage" with `objects` (JSON object entries, comma-separated) and runs its
    // first frame, in which every component begins running. The budget's locals start at
    // `spawned` and `budget`; a ShootingEvent among the objects overwrites the budget.
    void LoadStage(const std::string& objects, int spawned = 0, int budget = 0,
                   bool withDisplay = true) {
        const std::string display = withDisplay ? R"(
            {"name": "Hud", "tag": "GameTimeCanvas", "components": [{"type": "GameTimeUI"}]},)"
                                                : "";
        content.Scene("MainStage", R"({"variables": [
            {"id": 0, "label": "STAGE_VAR_SOUL", "type": "Integer", "value": 0},
            {"id": 3, "label": "STAGE_VAR_SPAWNED_ZOMBIES", "type": "Integer", "value": )" +
                                       std::to_string(spawned) + R"(},
            {"id": 4, "label": "STAGE_VAR_MAX_ZOMBIES", "type": "Integer", "value": )" +
                                       std::to_string(budget) + R"(}],
          "objects": [
            {"name": "Player", "tag": "Player", "position": [0, 0, 30]},)" +
                                       display + objects + "]}");
        ASSERT_TRUE(rt.Scenes().LoadNow("MainStage")) << DumpLog();
        rt.Step();
    }

    std::string DumpLog() const {
        std::string out;
        for (const auto& line : log.Lines())
            out += line.text + "\n";
        return out;
    }

    template <typename T>
    T& On(const char* object) const {
        engine::GameObject* o = world.Find(object);
        EXPECT_NE(o, nullptr) << object;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << object;
        return *c;
    }

    static int Spawned() { return ACUtil::GetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES); }
    static int Budget() { return ACUtil::GetLocalInt(ACUtil::STAGE_VAR_MAX_ZOMBIES); }
    size_t Alive(const char* tag = SpawnManager::kZombieTag) const {
        return world.FindAllWithTag(tag).size();
    }
    // The zombies created so far, by tag, oldest first.
    std::vector<engine::GameObject*> Zombies(const char* tag = SpawnManager::kZombieTag) const {
        return world.FindAllWithTag(tag);
    }
    // Shoots a zombie dead the way the gun does.
    static void Shoot(engine::GameObject& zombie, int damage = 1000) {
        zombie.SendMessageUpwards("ApplyDamage", damage);
    }
    // Frames until `count` zombies bearing `tag` exist, at most `limit`; answers the frames.
    int FramesUntilAlive(size_t count, int limit, const char* tag = SpawnManager::kZombieTag) {
        for (int frame = 1; frame <= limit; ++frame) {
            rt.Step();
            if (Alive(tag) >= count)
                return frame;
        }
        return -1;
    }
    double Now() { return rt.GetTime().GameTime(); }
    // A draw queued last, that no behaviour under test should take.
    void QueueSentinel() { rt.GetRandom().QueueInt(kSentinel); }
    size_t DrawsLeft() { return rt.GetRandom().QueuedCount(); }

    static constexpr int kSentinel = 777;
};

}  // namespace mirewind::test
