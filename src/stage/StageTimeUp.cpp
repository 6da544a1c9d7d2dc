/*
 * Polls the timer every frame until the time is up, then starts the ending cutscene and goes quiet
 * for good.
 */
#include "stage/StageTimeUp.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/framework/Cutscene.h"
#include "stage/GameTimeManager.h"

namespace mirewind {

MW_REGISTER(StageTimeUp) {
    type.Field("timer", &StageTimeUp::timer).Field("cutscene", &StageTimeUp::cutscene);
}

void StageTimeUp::OnFrame() {
    if (ran_)
        return;
    const GameTimeManager* clock = timer.Get();
    if (!clock || (clock->LeftTotalGameTimeSec() > 0.0f && !clock->IsDead()))
        return;
    // Set before the cutscene is looked up, so a missing one is warned about once and not on every
    // frame.
    ran_ = true;
    framework::Cutscene* ending = cutscene.Get();
    if (!ending) {
        engine::Log::Warning("{}: the time is up and there is no cutscene to end the stage",
                             gameObject().Path());
        return;
    }
    engine::Log::Info("time up");
    ending->Interact();
}

}  // namespace mirewind
