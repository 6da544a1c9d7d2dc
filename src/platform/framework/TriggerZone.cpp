/*
 * Turns a collider's entry into a run of the linked cutscene. An entry must pass the enabled
 * check, the tag search and the cutscene lookup before it counts, and changes to the run count or
 * the once flag tick StateClock.
 */
#include "platform/framework/TriggerZone.h"

#include "platform/engine/ChangeClock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/Collider.h"
#include "platform/framework/Cutscene.h"

namespace mirewind::framework {

MW_REGISTER(TriggerZone) {
    // What a view shows of it and may read.
    type.Shows("zone", "box")
        .State("runs", &TriggerZone::Runs)
        .State("once", &TriggerZone::Once)
        .TellsState();
    type.Field("cutscene", &TriggerZone::cutscene)
        .Field("detectTag", &TriggerZone::detectTag)
        .Field("once", &TriggerZone::Once, &TriggerZone::SetOnce);
}

void TriggerZone::SetOnce(bool value) {
    if (value == once_)
        return;
    once_ = value;
    engine::StateClock::Tick(Id());
}

void TriggerZone::OnTriggerEntered(engine::Collider& other) {
    if (!IsActiveAndEnabled())
        return;
    engine::GameObject* entering = &other.gameObject();
    // Climbs from the collider's own object through its parents, so a collider on an untagged
    // child of the tagged object still counts.
    while (entering && !entering->CompareTag(detectTag))
        entering = entering->Parent();
    if (!entering)
        return;
    Cutscene* list = cutscene.Get();
    if (!list) {
        engine::Log::Warning("{}: trigger zone has no cutscene to run", gameObject().Path());
        return;
    }
    ++runs_;
    engine::StateClock::Tick(Id());
    list->Interact();
    // once_ itself stays true, so a zone enabled again gives one more run.
    if (once_)
        SetEnabled(false);
}

}  // namespace mirewind::framework
