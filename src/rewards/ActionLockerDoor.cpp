/*
 * Opens a locker from an action list: AssignValues settles the object, and Run goes up to its
 * parent and searches down from there.
 */
#include "rewards/ActionLockerDoor.h"

#include "platform/engine/Registry.h"
#include "rewards/LockerDoor.h"

namespace mirewind {

MW_REGISTER(ActionLockerDoor) {
    type.Field("target", &ActionLockerDoor::target)
        .Field("parameterID", &ActionLockerDoor::parameterID)
        .Field("constantID", &ActionLockerDoor::constantID)
        .Step(framework::Action::kCustomCategory, "LockerDoor", "LockerDoor.");
}

void ActionLockerDoor::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    resolved_ = engine::Ref<engine::GameObject>(
        AssignObject(parameters, parameterID, constantID, target.Get()));
}

float ActionLockerDoor::Run() {
    engine::GameObject* object = resolved_.Get();
    // The step starts one level up because the locker may sit beside the target. An object without
    // a parent opens nothing, and the list simply goes on.
    engine::GameObject* parent = object ? object->Parent() : nullptr;
    if (!parent)
        return 0.0f;
    if (LockerDoor* locker = parent->GetComponentInChildren<LockerDoor>())
        locker->DoOpen();
    return 0.0f;
}

}  // namespace mirewind
