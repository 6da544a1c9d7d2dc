/*
 * Moves a ghost towards the player in timed jumps and runs an action list when an object with the
 * target tag enters its trigger. OnFrame keeps the time of the last attempt in timetemp and calls
 * Jump, which plays the sound, turns to the player and then moves; a missing audio source, player
 * or ghost ends the jump at that step. The trigger works independently of the jumps.
 */
#include "encounters/TeleporterKumiro.h"

#include <glm/geometric.hpp>

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"

namespace mirewind {

MW_REGISTER(TeleporterKumiro) {
    // What a view shows of it and may read.
    type.Shows("ghost", "capsule");
    type.Field("teleportDistance", &TeleporterKumiro::teleportDistance)
        .Field("appearTime", &TeleporterKumiro::appearTime)
        .Field("ghost", &TeleporterKumiro::ghost)
        .Field("audioSource", &TeleporterKumiro::audioSource)
        .Field("targetTag", &TeleporterKumiro::targetTag)
        .TriggerTag(&TeleporterKumiro::targetTag)
        .Field("TriggerActionList", &TeleporterKumiro::TriggerActionList);
}

void TeleporterKumiro::OnFrame() {
    // Drawn afresh every frame, so that each frame past the shortest wait has its own chance
    // and the player cannot learn the rhythm.
    const float extra = runtime().GetRandom().Range(kMinExtraWait, kMaxExtraWait);
    const double now = runtime().GetTime().GameTime();
    if (now <= timetemp + appearTime + extra)
        return;
    // The wait restarts before Jump runs, so a jump cut short by a missing reference is tried
    // again only after another wait.
    timetemp = now;
    Jump();
}

void TeleporterKumiro::Jump() {
    if (!audioSource) {
        if (!warnedSilent_) {
            engine::Log::Warning("the ghost {} has no audio source; it stays where it is",
                                 gameObject().Path());
            warnedSilent_ = true;
        }
        return;
    }
    audioSource->Play();
    framework::Player* player = runtime().Service<framework::PlayerSlot>().Player();
    if (!player)
        return;
    const glm::vec3 target = player->Position();
    // The turn comes first because the move below goes along the z axis, which should by then
    // point at the player.
    transform().LookAt(target);
    if (!ghost)
        return;
    // The step is the smaller of the two lengths: with teleportDistance 5, a player 3 away gives a
    // step of 3 and one 12 away a step of 5.
    const float reach = glm::distance(ghost->transform().Position(), target);
    transform().Translate(glm::vec3(0.0f, 0.0f, std::min(reach, teleportDistance)));
}

void TeleporterKumiro::OnTriggerEntered(engine::Collider& other) {
    if (!other.gameObject().CompareTag(targetTag) || !TriggerActionList)
        return;
    TriggerActionList->useParameters = true;
    runtime().Service<framework::ActionRunner>().RunAsset(TriggerActionList.get(), &gameObject());
}

}  // namespace mirewind
