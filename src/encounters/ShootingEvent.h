#pragma once

#include "encounters/SpawnManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

// The shooting encounter's spawn budget and kill count. Every zombie that dies or hurts the
// player reports "CheckEnemyShoot" here; the count goes on to the heads-up display, which
// turns it into the extra stage's reward, and certain counts raise the spawners' level.
class ShootingEvent : public engine::Component {
    MW_REFLECTED(ShootingEvent, engine::Component)
  public:
    int spawnEnemyMax = 10;
    int killed = 0;
    engine::Ref<SpawnManager> spawnManager;

    void CheckEnemyShoot();
    // Zombies that chased something else all turn on the player.
    void ReTargetPlayer();

  protected:
    void OnCreated() override;

  private:
    engine::Ref<GameTimeUI> ui;
};

}  // namespace mirewind
