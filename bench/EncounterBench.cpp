#include <benchmark/benchmark.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ACUtil.h"
#include "encounters/EnemyHealth.h"
#include "encounters/EnemySimpleFollow.h"
#include "encounters/SpawnManager.h"
#include "encounters/Spawner.h"
#include "platform/engine/ContentSource.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"
#include "platform/engine/navigation/NavMeshAgent.h"
#include "platform/framework/StateHandler.h"
#include "stage/GameTimeUI.h"

namespace mirewind::bench {
namespace {

// Content held in memory: the encounter's scene, zombie template and assets are generated
// here, so the figures do not depend on the disk.
class MemoryContent : public engine::ContentSource {
  public:
    void Put(engine::ContentKind kind, const std::string& name, std::string text) {
        files_[{kind, name}] = std::move(text);
    }
    std::optional<engine::ContentFile> Read(engine::ContentKind kind,
                                            std::string_view name) const override {
        auto it = files_.find({kind, std::string(name)});
        if (it == files_.end())
            return std::nullopt;
        return engine::ContentFile{"memory:" + std::string(name), it->second};
    }
    std::vector<std::string> List(engine::ContentKind kind) const override {
        std::vector<std::string> names;
        for (const auto& [key, text] : files_)
            if (key.first == kind)
                names.push_back(key.second);
        return names;
    }

  private:
    std::map<std::pair<engine::ContentKind, std::string>, std::string> files_;
};

constexpr int kSpawners = 7;
// Zombies appear within this many units of a spawner, on a floor large enough for all.
constexpr int kSpawnArea = 12;
constexpr float kFloorSize = 120.0f;
// The player stands off to one side, so zombies walk a long way before they reach it.
constexpr float kPlayerZ = 50.0f;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The extra stage's shooting encounter: a navigation floor, the player with a collider, the
// heads-up display, seven spawners run by a manager and a zombie template with a body, a
// trigger, an agent, the zombie rig, health and pursuit.
std::shared_ptr<MemoryContent> EncounterContent(int zombies) {
    auto content = std::make_shared<MemoryContent>();
    content->Put(engine::ContentKind::Asset, "GlobalVariables", R"({"type": "GlobalVariablesAsset",
        "name": "GlobalVariables", "variables": [
        {"id": 3, "label": "GVAR_SELECTED_STAGE_NUMBER", "type": "Integer", "value": 7},
        {"id": 5, "label": "GVAR_INVENTORY_AMMO", "type": "Integer", "value": 0},
        {"id": 31, "label": "GVAR_MAX_BASE_LIFE", "type": "Integer", "value": 5},
        {"id": 32, "label": "GVAR_INCREASED_EX_LIFE", "type": "Integer", "value": 0}]})");
    content->Put(engine::ContentKind::Asset, "Rigs", R"([{"type": "AnimatorController",
        "name": "Zombi Animation Controller", "parameters": [
        {"name": "Speed", "type": "Float"}, {"name": "Hit", "type": "Trigger"},
        {"name": "Death", "type": "Bool"}]}])");
    content->Put(engine::ContentKind::Template, "Zombie",
                 R"({"name": "Zombie", "tag": "EnemyZombie", "active": false, "components": [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "SphereCollider", "isTrigger": true, "radius": 1},
        {"type": "NavMeshAgent"},
        {"type": "Animator", "runtimeAnimatorController": "Zombi Animation Controller"},
        {"type": "EnemyHealth", "startingHealth": 100},
        {"type": "EnemySimpleFollow", "targetTag": "Player"}]})");

    nlohmann::json objects = nlohmann::json::array();
    objects.push_back(
        {{"name", "Floor"},
         {"position", {0, -0.5, 0}},
         {"components",
          {{{"type", "NavMeshGeometry"}, {"boxes", {{{"size", {kFloorSize, 1, kFloorSize}}}}}},
           {{"type", "BoxCollider"}, {"size", {kFloorSize, 1, kFloorSize}}}}}});
    objects.push_back({{"name", "Player"},
                       {"tag", "Player"},
                       {"position", {0, 0, kPlayerZ}},
                       {"components", {{{"type", "CapsuleCollider"}}}}});
    objects.push_back(
        {{"name", "Hud"}, {"tag", GameTimeUI::kTag}, {"components", {{{"type", "GameTimeUI"}}}}});
    objects.push_back({{"name", "Zombies"}});
    nlohmann::json rotation = nlohmann::json::array();
    for (int i = 0; i < kSpawners; ++i) {
        const std::string name = "Spawner" + std::to_string(i);
        objects.push_back({{"name", name},
                           {"position", {-30 + 10 * i, 0, -30}},
                           {"components",
                            {{{"type", "Spawner"},
                              {"ObjectSpawn", {{"template", "Zombie"}}},
                              {"SpawnAreaSize", kSpawnArea},
                              {"onStartStageObject", "Encounter"},
                              {"parentFolder", "Zombies"}}}}});
        rotation.push_back(name);
    }
    // The manager's cap is the count the benchmark holds: with that many alive it never
    // spawns, yet it runs its check every frame as in play.
    objects.push_back({{"name", "Manager"},
                       {"components",
                        {{{"type", "SpawnManager"},
                          {"SpawnersTemplete", rotation},
                          {"TimeSpawn", 0.5},
                          {"EnemyInStageMax", zombies}}}}});
    objects.push_back(
        {{"name", "Encounter"},
         {"components",
          {{{"type", "ShootingEvent"}, {"spawnEnemyMax", zombies}, {"spawnManager", "Manager"}}}}});
    nlohmann::json scene = {
        {"variables",
         {{{"id", 0}, {"label", "STAGE_VAR_SOUL"}, {"type", "Integer"}, {"value", 0}},
          {{"id", 3}, {"label", "STAGE_VAR_SPAWNED_ZOMBIES"}, {"type", "Integer"}, {"value", 0}},
          {{"id", 4}, {"label", "STAGE_VAR_MAX_ZOMBIES"}, {"type", "Integer"}, {"value", 0}}}},
        {"objects", std::move(objects)}};
    content->Put(engine::ContentKind::Scene, "MainStage", scene.dump());
    return content;
}

engine::Settings EncounterSettings() {
    engine::Settings s;
    s.Set("store.path", (std::filesystem::temp_directory_path() /
                         ("mirewind-encbench-" + std::to_string(::getpid()) + ".db"))
                            .string());
    return s;
}

// Frames of the shooting encounter with N zombies alive, pursuing the player: physics
// (colliders, triggers), navigation (agents on the built mesh), the animators, the spawn
// manager's and spawners' checks, the encounter and the heads-up display. Each frame's figure
// is the process's CPU time for one Runtime::Step().
void Encounter(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0));
    engine::Runtime runtime(EncounterSettings());
    runtime.Loader().AddSource(EncounterContent(zombies));
    runtime.Service<framework::StateHandler>();
    if (!runtime.Scenes().LoadNow("MainStage")) {
        state.SkipWithError("the encounter scene did not load");
        return;
    }
    engine::World& world = runtime.GetWorld();
    runtime.Step();

    // The zombies come up front, spread over the spawners as the manager's turn would, and
    // spend the stage's budget as its spawns do.
    std::vector<Spawner*> spawners;
    for (int i = 0; i < kSpawners; ++i)
        spawners.push_back(world.Find("Spawner" + std::to_string(i))->GetComponent<Spawner>());
    for (int i = 0; i < zombies; ++i)
        spawners[static_cast<size_t>(i % kSpawners)]->Spawn();
    ACUtil::SetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES, zombies);

    // Warm-up: the mesh is built, every agent finds its first path, every hook has run once.
    constexpr int kWarmFrames = 30;
    runtime.Run(kWarmFrames);
    const auto alive = world.FindAllWithTag(SpawnManager::kZombieTag);
    if (static_cast<int>(alive.size()) != zombies) {
        state.SkipWithError("the zombie count did not hold through the warm-up");
        return;
    }
    for (engine::GameObject* zombie : alive) {
        auto* agent = zombie->GetComponent<engine::NavMeshAgent>();
        if (!agent || !agent->HasPath()) {
            state.SkipWithError("a zombie has no path to the player");
            return;
        }
    }

    double total = 0.0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        runtime.Step();
        const double spent = CpuSeconds() - start;
        total += spent;
        state.SetIterationTime(spent);
    }

    if (static_cast<int>(world.FindAllWithTag(SpawnManager::kZombieTag).size()) != zombies) {
        state.SkipWithError("the zombie count changed while measured");
        return;
    }
    const double frameNs = total * 1e9 / static_cast<double>(state.iterations());
    state.counters["frame_ns"] = frameNs;
    state.counters["per_zombie_ns"] = zombies > 0 ? frameNs / zombies : 0.0;
    state.counters["zombies"] = zombies;
}

// With no zombie the same scene and frame are the floor: what the encounter's zombies add.
BENCHMARK(Encounter)->Arg(0)->Arg(8)->Arg(500)->Arg(2000)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace
}  // namespace mirewind::bench
