/*
 * Passes `paused` to the state handler as a fixed value rather than a toggle, so repeating the
 * step asks for the same state again.
 */
#include "platform/framework/actions/ActionPauseGame.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/StateHandler.h"

namespace mirewind::framework {

MW_REGISTER(ActionPauseGame) {
    type.Field("paused", &ActionPauseGame::paused)
        .Step("Engine", "Pause game", "Pauses the game, or lets a paused game go on.");
}

float ActionPauseGame::Run() {
    runtime().Service<StateHandler>().SetPaused(paused);
    return 0.0f;
}

}  // namespace mirewind::framework
