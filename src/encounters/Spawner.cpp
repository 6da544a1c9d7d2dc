/*
 * Creates zombies around the spawner and sets each one up. Spawn does the work: it picks an
 * offset, asks PositionOnTerrain for the ground, instantiates the template and fills in the new
 * zombie's components. OnFrame and OnlyOneSpawn decide whether to call it; the timer route also
 * books the zombie in a stage variable, which a direct call to Spawn does not touch.
 * OnFirstEnabled has to run after the encounter has set the budget.
 */
#include "encounters/Spawner.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/ACUtil.h"
#include "encounters/EnemyHealth.h"
#include "encounters/EnemySimpleFollow.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/physics/PhysicsSystem.h"

namespace mirewind {

MW_REGISTER(Spawner) {
    type.Field("ObjectSpawn", &Spawner::ObjectSpawn)
        .Field("ParticleSpawn", &Spawner::ParticleSpawn)
        .Field("TimeSpawn", &Spawner::TimeSpawn)
        .Field("SpawnAreaSize", &Spawner::SpawnAreaSize)
        .Field("TerrainObj", &Spawner::TerrainObj)
        .Field("AutoSpawn", &Spawner::AutoSpawn)
        .Field("Enabled", &Spawner::Enabled)
        .Field("followSpeed", &Spawner::followSpeed)
        .Field("onStartStageObject", &Spawner::onStartStageObject)
        .Field("parentFolder", &Spawner::parentFolder)
        .Operation("Spawn", &Spawner::Spawn)
        .Operation("OnlyOneSpawn", &Spawner::OnlyOneSpawn)
        .Operation("Reset", &Spawner::Reset);
}

double Spawner::Now() const {
    return runtime().GetTime().GameTime();
}

void Spawner::OnFirstEnabled() {
    TerrainObj = runtime().GetWorld().FindComponent<engine::Terrain>();
    timetemp = Now();
    // Copied once, so a later change to the stage variable does not alter this spawner's budget.
    ZombiesSpawnMax = ACUtil::GetLocalInt(ACUtil::STAGE_VAR_MAX_ZOMBIES);
    // The size is negated as a 64-bit value because the smallest int has no positive counterpart
    // in int. A size of -5 is reported as 5 units.
    if (SpawnAreaSize < 0)
        engine::Log::Warning("{} {}: SpawnAreaSize {} is negative; every zombie lands {} units off",
                             Type().Name(), gameObject().Path(), SpawnAreaSize,
                             -std::int64_t{SpawnAreaSize});
}

void Spawner::OnFrame() {
    const double now = Now();
    if (!(now > timetemp + TimeSpawn) || !AutoSpawn)
        return;
    engine::GameObject* zombie = ObjectSpawn.Get();
    if (!zombie) {
        // Without a template there is no kind to count, and a spawn would only spend budget.
        if (!warnedNoTemplate)
            engine::Log::Warning("{} {}: auto-spawn has no ObjectSpawn to create", Type().Name(),
                                 gameObject().Path());
        warnedNoTemplate = true;
        return;
    }
    // timetemp stays untouched while the cap holds, so the next zombie can come as soon as a place
    // falls free, without another interval.
    if (runtime().GetWorld().CountWithTag(zombie->Tag()) >= static_cast<size_t>(ZombiesInStageMax))
        return;
    timetemp = now;
    // The count lives in a stage variable, so auto-spawning spawners draw on one budget. With a
    // budget of 10, a count of 9 becomes 10 and spawns; the next time this point is reached,
    // auto-spawn switches itself off.
    const int spawned = ACUtil::GetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES);
    if (spawned < ZombiesSpawnMax) {
        ACUtil::SetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES, spawned + 1);
        Spawn();
    } else {
        AutoSpawn = false;
    }
}

void Spawner::Spawn() {
    if (!Enabled)
        return;
    engine::Runtime& rt = runtime();
    engine::Random& random = rt.GetRandom();
    // The smallest int has no negative; one above it lands a zombie as far off.
    const int size = std::max(SpawnAreaSize, -std::numeric_limits<int>::max());
    const int x = random.Range(-size, size);
    const int z = random.Range(-size, size);
    // The height is the spawner's own and the ray goes down from there, so the spawner has to
    // stand above the ground it should find.
    const glm::vec3 candidate =
        transform().Position() + glm::vec3(static_cast<float>(x), 0.0f, static_cast<float>(z));
    const engine::RaycastHit hit = PositionOnTerrain(candidate);
    const glm::quat unturned(1.0f, 0.0f, 0.0f, 0.0f);
    engine::World& world = rt.GetWorld();

    if (engine::GameObject* source = ObjectSpawn.Get()) {
        engine::GameObject& zombie =
            world.Instantiate(*source, hit.point, unturned, parentFolder.Get());
        // Scenes keep their zombie templates inactive so the template itself never walks.
        zombie.SetActive(true);
        if (EnemyHealth* health = zombie.GetComponent<EnemyHealth>())
            health->onStartStageObject = onStartStageObject;
        else
            engine::Log::Warning("{} {}: {} has no EnemyHealth; its kill is never counted",
                                 Type().Name(), gameObject().Path(), zombie.Name());
        if (EnemySimpleFollow* follow = zombie.GetComponent<EnemySimpleFollow>()) {
            // Set before the zombie takes a target, because that is when it draws its animation
            // speed from this value. With followSpeed 1.0 a fast zombie gets 1.7 and draws between
            // 1.5 and 1.9.
            follow->walkAnimSpeed = followSpeed;
            if (random.Range(0, kFastWalkOdds) == 1)
                follow->walkAnimSpeed += kFastWalkBonus;
        }
    }

    if (engine::GameObject* source = ParticleSpawn.Get()) {
        engine::GameObject& effect = world.Instantiate(*source, hit.point, unturned);
        effect.transform().SetForward(hit.normal);
        world.Destroy(effect, kParticleLifetime);
    }
}

// Spawn puts the zombie into this same folder, so once one is there, further calls do nothing
// until the folder is empty again.
void Spawner::OnlyOneSpawn() {
    engine::GameObject* folder = parentFolder.Get();
    if (folder && folder->ChildCount() == 0)
        Spawn();
}

void Spawner::Reset() {
    timetemp = Now();
}

engine::RaycastHit Spawner::PositionOnTerrain(const glm::vec3& position) {
    engine::RaycastHit hit;
    hit.point = position;
    // The terrain reference only decides whether to cast at all; it is not passed to the ray.
    if (!TerrainObj)
        return hit;
    if (auto ground = runtime().Service<engine::PhysicsSystem>().Raycast(
            position, glm::vec3(0.0f, -1.0f, 0.0f)))
        return *ground;
    // An empty hit would put the zombie at the world's origin; where the spawner aimed is the
    // better guess, and the scene needs fixing either way.
    engine::Log::Warning("{} {}: no ground below ({}, {}, {}); the zombie stays where it was aimed",
                         Type().Name(), gameObject().Path(), position.x, position.y, position.z);
    return hit;
}

}  // namespace mirewind
