/*
 * Applies one on/off switch as a step of an action list. Run looks only at the reference that
 * AssignValues last resolved, never at `target` directly, so AssignValues has to come first. If
 * that reference is empty, the step changes nothing.
 */
#include "stage/ActionActive.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(ActionActive) {
    type.Field("target", &ActionActive::target)
        .Field("active", &ActionActive::active)
        .Field("parameterID", &ActionActive::parameterID)
        .Field("constantID", &ActionActive::constantID)
        .Step(framework::Action::kCustomCategory, "Action: ChangeActive",
              "Switches an object on or off.");
}

void ActionActive::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    resolved_ = engine::Ref<engine::GameObject>(
        AssignObject(parameters, parameterID, constantID, target.Get()));
}

float ActionActive::Run() {
    if (engine::GameObject* object = resolved_.Get())
        object->SetActive(active);
    return 0.0f;
}

}  // namespace mirewind
