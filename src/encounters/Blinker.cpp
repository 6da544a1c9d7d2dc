/*
 * Toggles an object between its home and a distant position in an endless routine, which every
 * enabling starts from the hidden state. Each round moves the object, plays the sound, draws a
 * wait and then looks for the player; finding one starts the action list and ends the routine. The
 * health component found at creation decides whether a hidden phase really moves the object.
 */
#include "encounters/Blinker.h"

#include <glm/geometric.hpp>

#include <algorithm>

#include "encounters/EnemyHealth.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"

namespace mirewind {

MW_REGISTER(Blinker) {
    // What a view shows of it and may read.
    type.Shows("apparition", "capsule").State("visible", &Blinker::IsVisible);
    type.Field("invisible_interval", &Blinker::invisible_interval)
        .Field("visible_interval", &Blinker::visible_interval)
        .Field("autoStart", &Blinker::autoStart)
        .Field("teleportPos", &Blinker::teleportPos)
        .Field("audioSource", &Blinker::audioSource)
        .Field("TriggerActionList", &Blinker::TriggerActionList)
        .NamedRoutine("Blink", &Blinker::Blink);
}

void Blinker::OnCreated() {
    // Home is taken once, at creation, so enabling the object again while it is away still brings
    // it back to the original place.
    savePos = transform().Position();
    enemyHealth = GetComponent<EnemyHealth>();
}

void Blinker::OnEnabled() {
    // The routine flips this first, so each enabling begins with the object shown at home.
    bVisible = false;
    StartRoutine("Blink");
}

engine::Routine Blinker::Blink() {
    for (;;) {
        bVisible = !bVisible;
        // Without a health component, or with health at 0 or below, the object stays where it is,
        // though bVisible still changes.
        if (bVisible)
            transform().SetPosition(savePos);
        else if (enemyHealth && enemyHealth->currentHealth > 0)
            transform().SetPosition(teleportPos);
        if (audioSource)
            audioSource->Play();
        // Scene data may give the bound below or above the 2 seconds; either way the wait
        // lies between the two.
        const float bound = bVisible ? visible_interval : invisible_interval;
        // With the default bounds, a hidden phase lasts between 1 and 2 seconds, and a shown phase
        // exactly 2, as both ends of the range are then equal.
        const float wait =
            runtime().GetRandom().Range(std::min(kWaitBound, bound), std::max(kWaitBound, bound));
        // Checked after the move, so the distance is measured from the object's new position.
        if (TriggerActionList && PlayerIsHere()) {
            TriggerActionList->useParameters = true;
            runtime().Service<framework::ActionRunner>().RunAsset(TriggerActionList.get(),
                                                                  &gameObject());
            co_return;
        }
        co_await engine::Wait::seconds(wait);
    }
}

bool Blinker::PlayerIsHere() const {
    const framework::Player* player = runtime().Service<framework::PlayerSlot>().Player();
    return player && glm::distance(transform().Position(), player->Position()) < kCatchDistance;
}

}  // namespace mirewind
