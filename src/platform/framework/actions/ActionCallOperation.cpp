/*
 * Sends a named message to an object, with an argument taken from the step or from the running
 * list. AssignValues must come before Run: it settles the target and any list value, which Run
 * then uses without seeing the parameters. Each failure is logged and ends the step with the same
 * zero result as a success.
 */
#include "platform/framework/actions/ActionCallOperation.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind::framework {

MW_REGISTER(ActionCallOperation) {
    type.Field("target", &ActionCallOperation::target)
        .Field("parameterID", &ActionCallOperation::parameterID)
        .Field("constantID", &ActionCallOperation::constantID)
        .Field("operation", &ActionCallOperation::operation)
        .Field("argumentKind", &ActionCallOperation::argumentKind)
        .Field("intArgument", &ActionCallOperation::intArgument)
        .Field("floatArgument", &ActionCallOperation::floatArgument)
        .Field("boolArgument", &ActionCallOperation::boolArgument)
        .Field("stringArgument", &ActionCallOperation::stringArgument)
        .Field("objectArgument", &ActionCallOperation::objectArgument)
        .Field("argumentParameterID", &ActionCallOperation::argumentParameterID)
        .Step("Object", "Call operation",
              "Calls an operation by name on the components of an object, with an optional "
              "argument.");
}

void ActionCallOperation::AssignValues(const std::vector<ActionParameter>& parameters) {
    resolved_ = engine::Ref<engine::GameObject>(
        AssignObject(parameters, parameterID, constantID, target.Get()));
    // Cleared on every assignment, so a value from an earlier run cannot stand in when the
    // parameter is now unset or not found.
    fromList_.reset();
    if (argumentParameterID < 0)
        return;
    // The value is taken here, not in Run, because the parameter list is only at hand during this
    // call.
    if (const ActionParameter* p = ActionParameter::Find(parameters, argumentParameterID))
        fromList_ = p->ToValue();
    else
        engine::Log::Warning(
            "Call operation: the running list has no parameter {}; the step's own argument is "
            "used",
            argumentParameterID);
}

// A list value overrides `argumentKind` entirely; otherwise the kind picks among the step's own
// argument fields, as it does for button bindings.
engine::Value ActionCallOperation::Argument() const {
    if (fromList_)
        return *fromList_;
    return engine::ButtonBinding::MakeArgument(argumentKind, intArgument, floatArgument,
                                               boolArgument, stringArgument, objectArgument);
}

float ActionCallOperation::Run() {
    engine::GameObject* object = resolved_.Get();
    if (!object) {
        engine::Log::Warning("Call operation: no target object for \"{}\"", operation);
        return 0.0f;
    }
    if (operation.empty()) {
        engine::Log::Warning("Call operation: no operation named for {}", object->Path());
        return 0.0f;
    }
    // The receiver is declared optional because this step logs its own warning, naming the object
    // and operation, when SendMessage returns false.
    if (!object->SendMessage(operation, Argument(), engine::SendOptions::DontRequireReceiver))
        engine::Log::Warning("Call operation: nothing on {} received \"{}\"", object->Path(),
                             operation);
    return 0.0f;
}

}  // namespace mirewind::framework
