#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/ParticleSystem.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/NonPlayerCharacter.h"

namespace mirewind {

// A zombie's health. Shots arrive as the message "ApplyDamage"; each hit that leaves it
// standing plays a short hit reaction, the hit that takes it to 0 or below kills it. A kill
// is reported to the encounter as "CheckEnemyShoot", and the body is removed 3.5 seconds
// later. It also carries the operation by which the zombie hurts the player.
class EnemyHealth : public engine::Component {
    MW_REFLECTED(EnemyHealth, engine::Component)
  public:
    static constexpr const char* kControllerName = "Zombi Animation Controller";
    static constexpr const char* kKillReport = "CheckEnemyShoot";
    static constexpr float kHitPause = 0.5f;
    static constexpr float kWalkScaleAfterHit = 2.0f;
    static constexpr float kSinkDelay = 0.5f;
    static constexpr float kSinkTime = 3.0f;

    int startingHealth = 100;
    int currentHealth = 0;
    std::shared_ptr<engine::AudioClip> deathClip;
    engine::Ref<engine::AudioSource> enemyAudio;
    // Receives the kill report: the object carrying the encounter.
    engine::Ref<engine::GameObject> onStartStageObject;

    void ApplyDamage(int damage);
    // Does not look at whether the zombie is dead already: a caller that sweeps zombies
    // skips the ones for which IsDead() answers true.
    void Death();
    void StartSinking();
    void PlayerDamage();

    bool IsDead() const { return isDead; }

  protected:
    void OnCreated() override;

  private:
    engine::Routine HitRoutine();
    engine::Routine SinkRoutine();
    void ReportKill();

    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::ParticleSystem> hitParticles;
    bool isDead = false;
    engine::Ref<framework::NonPlayerCharacter> npc;
};

}  // namespace mirewind
