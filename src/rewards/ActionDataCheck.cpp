/*
 * Lets an action list ask whether the treasure lottery may be drawn: AssignValues settles the
 * object, and CheckCondition passes the question on to its TreasureDataCheck.
 */
#include "rewards/ActionDataCheck.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "rewards/TreasureDataCheck.h"

namespace mirewind {

MW_REGISTER(ActionDataCheck) {
    type.Field("target", &ActionDataCheck::target)
        .Field("parameterID", &ActionDataCheck::parameterID)
        .Field("constantID", &ActionDataCheck::constantID)
        .Step(framework::Action::kCustomCategory, "Check",
              "True when the treasure lottery on the target may be drawn.");
}

void ActionDataCheck::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    // CheckCondition reads this result and not target, so AssignValues has to run first; target
    // itself stays as configured.
    resolved_ = engine::Ref<engine::GameObject>(
        AssignObject(parameters, parameterID, constantID, target.Get()));
}

bool ActionDataCheck::CheckCondition() {
    engine::GameObject* object = resolved_.Get();
    engine::Log::Info("check condition:{}", object ? "False" : "True");
    if (!object)
        return false;
    TreasureDataCheck* treasure = object->GetComponent<TreasureDataCheck>();
    return treasure && treasure->Check();
}

}  // namespace mirewind
