#include "platform/framework/actions/ActionCheckObject.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"

namespace mirewind::framework {

MW_REGISTER(ActionCheckObject) {
    type.Field("objectName", &ActionCheckObject::objectName)
        .Step("Object", "Check object present",
              "Takes the true output when an active object of that name is in the game.");
}

bool ActionCheckObject::CheckCondition() {
    return !objectName.empty() && engine::Runtime::Current().GetWorld().Find(objectName) != nullptr;
}

}  // namespace mirewind::framework
