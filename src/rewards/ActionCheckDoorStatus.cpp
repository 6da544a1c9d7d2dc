/*
 * Resolves the step's target object through its parameter or constant IDs, then answers from the
 * open mark of the MoveableDoor found on it, so AssignValues has to run before CheckCondition.
 */
#include "rewards/ActionCheckDoorStatus.h"

#include "platform/engine/Registry.h"
#include "rewards/MoveableDoor.h"

namespace mirewind {

MW_REGISTER(ActionCheckDoorStatus) {
    type.Field("target", &ActionCheckDoorStatus::target)
        .Field("parameterID", &ActionCheckDoorStatus::parameterID)
        .Field("constantID", &ActionCheckDoorStatus::constantID)
        .Step(framework::Action::kCustomCategory, "Check Door(Drawer) Open or Close State",
              "Open true / Close false.");
}

void ActionCheckDoorStatus::AssignValues(
    const std::vector<framework::ActionParameter>& parameters) {
    resolved_ = engine::Ref<engine::GameObject>(
        AssignObject(parameters, parameterID, constantID, target.Get()));
}

bool ActionCheckDoorStatus::CheckCondition() {
    MoveableDoor* door = MoveableDoor::On(resolved_.Get());
    // The null test comes first, so an object without a door answers false, like a closed one.
    return door && door->IsOpen();
}

}  // namespace mirewind
