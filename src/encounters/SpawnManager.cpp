/*
 * Spawns zombies one at a time from a rotation of spawners, limited by an interval, a cap on
 * living zombies and a total budget. SpawnerLevel() appends spawners to the rotation and, above
 * level 0, sets the interval and cap that OnFrame() reads. The number spawned is kept in a stage
 * variable, not in the component. The budget must be in its own stage variable before
 * OnFirstEnabled() copies it.
 */
#include "encounters/SpawnManager.h"

#include "core/ACUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

MW_REGISTER(SpawnManager) {
    type.Field("SpawnersTemplete", &SpawnManager::SpawnersTemplete)
        .Field("TimeSpawn", &SpawnManager::TimeSpawn)
        .Field("EnemyInStageMax", &SpawnManager::EnemyInStageMax)
        .Field("EnemySpawnMax", &SpawnManager::EnemySpawnMax)
        .Operation("SpawnerLevel", &SpawnManager::SpawnerLevel);
}

// Levels count from 1, so a match in row 0 gives level 1. Counts between thresholds give no level,
// which makes each threshold fire at its exact count.
std::optional<int> SpawnManager::LevelReachedAt(int killed) {
    for (size_t i = 0; i < kLevels.size(); ++i)
        if (kLevels[i].killed == killed)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

void SpawnManager::OnFirstEnabled() {
    timetemp = runtime().GetTime().GameTime();
    EnemySpawnMax = ACUtil::GetLocalInt(ACUtil::STAGE_VAR_MAX_ZOMBIES);
    Spawners.clear();
    SpawnerLevel(0);
}

void SpawnManager::SpawnerLevel(int level) {
    // Level 0 has no row in the table: it adds templates 0 and 1 and leaves the interval and cap
    // as configured.
    if (level == 0) {
        AddTemplates(0, 1);
        return;
    }
    // Anything else out of range, negative numbers included, is treated as the top level.
    if (level < 1 || level > kTopLevel)
        level = kTopLevel;
    const Level& row = kLevels[static_cast<size_t>(level - 1)];
    if (!AddTemplates(row.templateIndex, row.templateIndex))
        return;
    TimeSpawn = row.timeSpawn;
    EnemyInStageMax = row.enemyInStageMax;
}

// All or nothing: a level whose spawners are not all there changes nothing.
bool SpawnManager::AddTemplates(int first, int last) {
    // Checking `last` alone is enough, because callers pass `first` no greater than `last`.
    if (static_cast<size_t>(last) >= SpawnersTemplete.size()) {
        engine::Log::Error("{} {}: SpawnersTemplete has {} entries, the level needs index {}",
                           Type().Name(), gameObject().Path(), SpawnersTemplete.size(), last);
        return false;
    }
    for (int i = first; i <= last; ++i) {
        const engine::Ref<Spawner>& spawner = SpawnersTemplete[static_cast<size_t>(i)];
        if (!spawner)
            engine::Log::Warning("{} {}: SpawnersTemplete[{}] is empty; its turns spawn nothing",
                                 Type().Name(), gameObject().Path(), i);
        // Earlier entries stay in the rotation, and a template added twice gets two turns per
        // round. Empty ones are added as well.
        Spawners.push_back(spawner);
    }
    return true;
}

void SpawnManager::OnFrame() {
    const double now = runtime().GetTime().GameTime();
    if (!(now > timetemp + TimeSpawn))
        return;
    const size_t alive = runtime().GetWorld().CountWithTag(kZombieTag);
    if (static_cast<long long>(alive) >= EnemyInStageMax)
        return;
    // Restarted after the cap test but before the others: at the cap the timer stays expired, so a
    // freed place is filled at once, while a spent budget or empty rotation is tried again only
    // after another interval.
    timetemp = now;
    const int spawned = ACUtil::GetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES);
    if (spawned >= EnemySpawnMax)
        return;
    if (Spawners.empty()) {
        if (!warnedEmpty)
            engine::Log::Error("{} {}: no spawners in the rotation; nothing is spawned",
                               Type().Name(), gameObject().Path());
        warnedEmpty = true;
        return;
    }
    if (currentSpawn < 0 || static_cast<size_t>(currentSpawn) >= Spawners.size())
        currentSpawn = 0;
    Spawner* spawner = Spawners[static_cast<size_t>(currentSpawn)].Get();
    // Advanced before the spawner is tested, so an empty entry cannot hold up the rotation. Three
    // entries give turns 0, 1, 2, 0.
    currentSpawn = (currentSpawn + 1) % static_cast<int>(Spawners.size());
    // A spawner that is gone (warned of when it joined) loses its turn but spends no budget.
    if (!spawner)
        return;
    ACUtil::SetLocalInt(ACUtil::STAGE_VAR_SPAWNED_ZOMBIES, spawned + 1);
    spawner->Spawn();
}

}  // namespace mirewind
