#include "player/ActionSwitchJoystickController.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(ActionSwitchJoystickController) {
    type.Field("isFirstperson", &ActionSwitchJoystickController::isFirstperson)
        .Step(framework::Action::kCustomCategory, "Action: SwitchJoyStickControllerr",
              "FirstPerson or ThirdPerson");
}

float ActionSwitchJoystickController::Run() {
    return 0.0f;
}

}  // namespace mirewind
