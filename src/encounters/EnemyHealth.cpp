/*
 * Takes damage, plays the reactions to it and carries a zombie from its last hit to removal.
 * ApplyDamage lowers the health and either starts the hit pause or leads to Death, which reports
 * the kill and schedules StartSinking, whose routine destroys the object after a further wait.
 * PlayerDamage stands apart from this path: it takes a life through the display and leaves the
 * zombie's own health alone, but shares the kill report.
 */
#include "encounters/EnemyHealth.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/physics/Collider.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

MW_REGISTER(EnemyHealth) {
    // What a view shows of it and may read.
    type.Shows("zombie", "capsule")
        .State("dead", &EnemyHealth::IsDead)
        .State("health", &EnemyHealth::currentHealth);
    type.Field("startingHealth", &EnemyHealth::startingHealth)
        .Field("currentHealth", &EnemyHealth::currentHealth)
        .Field("deathClip", &EnemyHealth::deathClip)
        .Field("enemyAudio", &EnemyHealth::enemyAudio)
        .Field("onStartStageObject", &EnemyHealth::onStartStageObject)
        .Operation("ApplyDamage", &EnemyHealth::ApplyDamage)
        .Operation("Death", &EnemyHealth::Death)
        .Operation("StartSinking", &EnemyHealth::StartSinking)
        .Operation("PlayerDamage", &EnemyHealth::PlayerDamage);
}

void EnemyHealth::OnCreated() {
    // Replaces whatever value currentHealth was given in the scene data.
    currentHealth = startingHealth;
    anim = GetComponent<engine::Animator>();
    hitParticles = gameObject().GetComponentInChildren<engine::ParticleSystem>();
    npc = GetComponent<framework::NonPlayerCharacter>();
}

void EnemyHealth::ApplyDamage(int damage) {
    // Hits during the time between death and removal are ignored; otherwise each would report
    // another kill and schedule another removal.
    if (isDead)
        return;
    if (auto* voice = enemyAudio.Get())
        voice->Play();
    currentHealth -= damage;
    if (auto* particles = hitParticles.Get())
        particles->Play();
    // From 100, three hits of 40 leave 60, 20 and -20: the first two play the reaction and the
    // third kills. Health is not clamped at 0.
    if (currentHealth > 0) {
        StartRoutine(HitRoutine(), "HitRoutine");
        return;
    }
    // Stopping the character and switching off the collider belong to this path only; a direct
    // call to Death does neither.
    if (auto* character = npc.Get()) {
        character->StopFollowing();
        character->runSpeedScale = 0.0f;
        character->walkSpeedScale = 0.0f;
    }
    if (auto* body = GetComponent<engine::Collider>())
        body->SetEnabled(false);
    else
        engine::Log::Warning("zombie {} has no collider to switch off as it dies",
                             gameObject().Path());
    Death();
}

engine::Routine EnemyHealth::HitRoutine() {
    if (auto* character = npc.Get())
        character->walkSpeedScale = 0.0f;
    if (auto* animator = anim.Get()) {
        const auto& controller = animator->runtimeAnimatorController;
        // Only the zombie rig has a hit clip; other rigs would warn about the trigger.
        if (controller && controller->name == kControllerName)
            animator->SetTrigger("Hit");
    }
    co_await engine::Wait::seconds(kHitPause);
    // The character walks on at the rig's usual pace, whatever it was slowed to before.
    if (auto* character = npc.Get())
        character->walkSpeedScale = kWalkScaleAfterHit;
}

void EnemyHealth::Death() {
    // Set before the report goes out, so a receiver that asks IsDead() during the message already
    // gets true.
    isDead = true;
    ReportKill();
    if (auto* animator = anim.Get())
        animator->SetBool("Death", true);
    else
        engine::Log::Warning("zombie {} has no animator to play its death", gameObject().Path());
    if (deathClip) {
        if (auto* voice = enemyAudio.Get()) {
            // The death sound takes over the source that also plays the hit sound, so its clip is
            // replaced for good.
            voice->clip = deathClip;
            voice->Play();
        } else {
            engine::Log::Warning("zombie {} has a death clip but no audio source to play it",
                                 gameObject().Path());
        }
    }
    Invoke("StartSinking", kSinkDelay);
}

void EnemyHealth::StartSinking() {
    StartRoutine(SinkRoutine(), "SinkRoutine");
}

// Nothing here moves the body; it stays in place for the wait and is then destroyed as a whole
// object, this component included, so the destruction has to be the last step.
engine::Routine EnemyHealth::SinkRoutine() {
    co_await engine::Wait::seconds(kSinkTime);
    runtime().GetWorld().Destroy(gameObject());
}

void EnemyHealth::PlayerDamage() {
    // Hurting the player counts as a kill towards the encounter's levels.
    ReportKill();
    // Looked up only after the report, so the kill counts even when there is no display to take a
    // life from.
    engine::GameObject* canvas = runtime().GetWorld().FindWithTag(GameTimeUI::kTag);
    if (!canvas) {
        engine::Log::Warning("no object tagged \"{}\": zombie {} takes no life", GameTimeUI::kTag,
                             gameObject().Path());
        return;
    }
    if (auto* lives = canvas->GetComponent<GameTimeUI>())
        lives->playerDamage();
    else
        engine::Log::Warning("{} carries no lives display: zombie {} takes no life", canvas->Path(),
                             gameObject().Path());
}

// Without an encounter object nothing is sent, and an encounter that does not handle the message
// is accepted silently.
void EnemyHealth::ReportKill() {
    if (auto* encounter = onStartStageObject.Get())
        encounter->SendMessage(kKillReport, {}, engine::SendOptions::DontRequireReceiver);
}

}  // namespace mirewind
