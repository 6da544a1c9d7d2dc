/*
 * Exposes a stage's shared action list and scare cutscene to scene data, and finds their holder by
 * object name. The search runs anew on each call.
 */
#include "rewards/ObjectReferenceTemplete.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

MW_REGISTER(ObjectReferenceTemplete) {
    type.Field("actionListItem", &ObjectReferenceTemplete::actionListItem)
        .Field("cutsceneHorror", &ObjectReferenceTemplete::cutsceneHorror);
}

ObjectReferenceTemplete* ObjectReferenceTemplete::Find() {
    engine::GameObject* owner = engine::Runtime::Current().GetWorld().Find(kObjectName);
    return owner ? owner->GetComponent<ObjectReferenceTemplete>() : nullptr;
}

}  // namespace mirewind
