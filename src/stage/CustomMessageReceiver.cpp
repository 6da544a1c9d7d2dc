/*
 * Starts a cutscene on request and passes it the object that carries this component. The request
 * comes through the registered operation; with no cutscene set, it ends in a warning that names
 * the object's path.
 */
#include "stage/CustomMessageReceiver.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(CustomMessageReceiver) {
    type.Field("cutscene", &CustomMessageReceiver::cutscene)
        .Operation("InteractWithMyself", &CustomMessageReceiver::InteractWithMyself);
}

void CustomMessageReceiver::InteractWithMyself() {
    engine::Log::Info("child");
    framework::Cutscene* scene = cutscene.Get();
    if (!scene) {
        engine::Log::Warning("CustomMessageReceiver on {}: no cutscene to run",
                             gameObject().Path());
        return;
    }
    scene->InteractWith(&gameObject());
}

}  // namespace mirewind
