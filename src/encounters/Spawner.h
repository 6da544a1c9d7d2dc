#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/physics/RaycastHit.h"
#include "platform/engine/physics/Terrain.h"

namespace mirewind {

// Creates zombies at whole-unit offsets within a square around itself, dropped onto the first
// collider below, each handed the encounter that counts its kill. It spawns when the encounter
// asks, when scene data asks, or on its own timer while few of the template's kind are alive
// and the stage's spawn budget lasts.
class Spawner : public engine::Component {
    MW_REFLECTED(Spawner, engine::Component)
  public:
    // The auto-spawn waits while this many objects bear the template's tag.
    static constexpr int ZombiesInStageMax = 3;
    // How long a spawn effect stays in the scene.
    static constexpr float kParticleLifetime = 3.0f;
    // One zombie in this many walks faster than the rest, by kFastWalkBonus.
    static constexpr int kFastWalkOdds = 10;
    static constexpr float kFastWalkBonus = 0.7f;

    engine::Ref<engine::GameObject> ObjectSpawn;
    engine::Ref<engine::GameObject> ParticleSpawn;
    float TimeSpawn = 0.1f;
    int SpawnAreaSize = 0;
    engine::Ref<engine::Terrain> TerrainObj;
    bool AutoSpawn = false;
    // Silences Spawn only: the component keeps running, so the auto-spawn still spends the
    // budget while this is off. Hides Component::Enabled(); reach that through the base.
    bool Enabled = true;
    float followSpeed = 1.0f;
    engine::Ref<engine::GameObject> onStartStageObject;
    engine::Ref<engine::GameObject> parentFolder;

    void Spawn();
    // Fills an empty folder with one zombie; never spawns without a folder.
    void OnlyOneSpawn();
    // Starts the auto-spawn interval again from now.
    void Reset();
    // The ground below `position`; without a terrain in the scene, `position` itself.
    engine::RaycastHit PositionOnTerrain(const glm::vec3& position);

    int SpawnBudget() const { return ZombiesSpawnMax; }

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;

  private:
    double Now() const;

    double timetemp = 0.0;
    int ZombiesSpawnMax = 0;
    bool warnedNoTemplate = false;
};

}  // namespace mirewind
