/*
 * Queues a save to a slot, or loads the slot if it holds a save.
 */
#include "platform/framework/actions/ActionSaveGame.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/SaveSystem.h"

namespace mirewind::framework {

MW_REGISTER(ActionSaveGame) {
    type.Field("mode", &ActionSaveGame::mode)
        .Field("slot", &ActionSaveGame::slot)
        .AtLeast(0)
        .Step("Save", "Save or load", "Saves the global variables to a slot, or loads them.");
}

float ActionSaveGame::Run() {
    SaveSystem& saves = runtime().Service<SaveSystem>();
    if (mode == SaveMode::Save) {
        // The save is only queued here, so the list may go on before it is written.
        saves.QueueSave(slot);
    } else if (saves.HasSave(slot)) {
        saves.LoadGame(slot);
    } else {
        // An empty slot is an expected case, so it is logged as information, not as a warning.
        engine::Log::Info("save: slot {} has no save yet; the game starts new", slot);
    }
    return 0.0f;
}

}  // namespace mirewind::framework
