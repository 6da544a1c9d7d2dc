/*
 * Writes the configured isOpen value into the MoveableDoor of the resolved target; Run works on
 * what AssignValues last stored, so that call has to come first.
 */
#include "rewards/ActionSetDoorStatus.h"

#include "platform/engine/Registry.h"
#include "rewards/MoveableDoor.h"

namespace mirewind {

MW_REGISTER(ActionSetDoorStatus) {
    type.Field("target", &ActionSetDoorStatus::target)
        .Field("parameterID", &ActionSetDoorStatus::parameterID)
        .Field("constantID", &ActionSetDoorStatus::constantID)
        .Field("isOpen", &ActionSetDoorStatus::isOpen)
        .Step(framework::Action::kCustomCategory, "Set Door(Drawer) State.",
              "true Open / false Close.");
}

void ActionSetDoorStatus::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    resolved_ = engine::Ref<engine::GameObject>(
        AssignObject(parameters, parameterID, constantID, target.Get()));
}

float ActionSetDoorStatus::Run() {
    // An object without a door is passed over silently, and the step still returns 0 as usual.
    if (MoveableDoor* door = MoveableDoor::On(resolved_.Get()))
        door->SetOpen(isOpen);
    return 0.0f;
}

}  // namespace mirewind
