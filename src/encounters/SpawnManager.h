#pragma once

#include <array>
#include <optional>
#include <vector>

#include "encounters/Spawner.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind {

// Runs the encounter's spawners in turn, one zombie per interval while fewer than a cap are
// alive and the stage's spawn budget lasts. Each difficulty level brings one more spawner
// into the turn and tightens the interval and the cap; the level only ever rises.
class SpawnManager : public engine::Component {
    MW_REFLECTED(SpawnManager, engine::Component)
  public:
    static constexpr const char* kZombieTag = "EnemyZombie";

    // One step up the difficulty: reached at a kill count, it brings the spawner template at
    // `templateIndex` into the turn and sets the interval and the cap.
    struct Level {
        int killed;
        int templateIndex;
        float timeSpawn;
        int enemyInStageMax;
    };
    // Levels 1 to 5. Level 0, with which the manager starts, brings templates 0 and 1 and
    // keeps the interval and the cap of the scene.
    static constexpr std::array<Level, 5> kLevels{{
        {5, 2, 0.8f, 4},
        {10, 3, 0.7f, 5},
        {20, 4, 0.6f, 6},
        {40, 5, 0.6f, 7},
        {70, 6, 0.5f, 8},
    }};
    static constexpr int kTopLevel = 5;
    // The level a kill count reaches exactly, if any.
    static std::optional<int> LevelReachedAt(int killed);

    std::vector<engine::Ref<Spawner>> SpawnersTemplete;
    float TimeSpawn = 1.0f;
    int EnemyInStageMax = 3;
    int EnemySpawnMax = 0;

    // A level outside 0 to 4 counts as the top level.
    void SpawnerLevel(int level);

    const std::vector<engine::Ref<Spawner>>& Rotation() const { return Spawners; }
    int CurrentSpawn() const { return currentSpawn; }

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;

  private:
    bool AddTemplates(int first, int last);

    int currentSpawn = 0;
    double timetemp = 0.0;
    std::vector<engine::Ref<Spawner>> Spawners;
    bool warnedEmpty = false;
};

}  // namespace mirewind
