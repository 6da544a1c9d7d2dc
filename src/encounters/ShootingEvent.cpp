/*
 * Publishes the zombie budget as a stage variable, counts kills, and passes each new count to the
 * display and, at certain counts, a level to the spawn manager. OnCreated has to run before the
 * spawners read the budget; after that CheckEnemyShoot does the counting, one call per kill, and
 * ReTargetPlayer turns the tagged zombies through EnemySimpleFollow::ReTaerget. A missing display
 * or manager is logged and the counting goes on.
 */
#include "encounters/ShootingEvent.h"

#include "core/ACUtil.h"
#include "encounters/EnemySimpleFollow.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

MW_REGISTER(ShootingEvent) {
    // The heads-up value a view shows.
    type.Shows("hud", "none").State("kills", &ShootingEvent::killed);
    type.Field("spawnEnemyMax", &ShootingEvent::spawnEnemyMax)
        .Field("killed", &ShootingEvent::killed)
        .Field("spawnManager", &ShootingEvent::spawnManager)
        .Operation("CheckEnemyShoot", &ShootingEvent::CheckEnemyShoot)
        .Operation("ReTargetPlayer", &ShootingEvent::ReTargetPlayer);
}

// The spawners copy the budget when they begin running, after every object is created.
void ShootingEvent::OnCreated() {
    ACUtil::SetLocalInt(ACUtil::STAGE_VAR_MAX_ZOMBIES, spawnEnemyMax);
    engine::GameObject* hud = runtime().GetWorld().FindWithTag(GameTimeUI::kTag);
    ui = hud ? hud->GetComponent<GameTimeUI>() : nullptr;
    if (!ui)
        engine::Log::Warning("{} {}: no GameTimeUI on an object tagged {}; kills are not shown",
                             Type().Name(), gameObject().Path(), GameTimeUI::kTag);
    // Counting starts from zero whatever the field held before.
    killed = 0;
}

void ShootingEvent::CheckEnemyShoot() {
    ++killed;
    if (GameTimeUI* display = ui.Get())
        display->killedEnemy(killed);
    // A level is matched by an exact count, which is why killed must rise by one per call: a jump
    // from 4 to 6 would miss the level due at 5. Between such counts there is no level and the
    // method ends here.
    const std::optional<int> level = SpawnManager::LevelReachedAt(killed);
    if (!level)
        return;
    if (SpawnManager* manager = spawnManager.Get())
        manager->SpawnerLevel(*level);
    else
        engine::Log::Warning("{} {}: {} kills reach level {}, but there is no spawnManager",
                             Type().Name(), gameObject().Path(), killed, *level);
}

void ShootingEvent::ReTargetPlayer() {
    for (engine::GameObject* zombie :
         runtime().GetWorld().FindAllWithTag(SpawnManager::kZombieTag)) {
        if (EnemySimpleFollow* follow = zombie->GetComponent<EnemySimpleFollow>())
            follow->ReTaerget();
        else
            engine::Log::Warning("{} {}: {} is tagged {} but has no EnemySimpleFollow",
                                 Type().Name(), gameObject().Path(), zombie->Path(),
                                 SpawnManager::kZombieTag);
    }
}

}  // namespace mirewind
