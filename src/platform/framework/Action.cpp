/*
 * Gives action steps their shared ways of finding the values they work with. A step's AssignValues
 * can pass its parameter ID and editor value to the Assign methods, which look in the running
 * list's parameters through Typed and fall back to the editor value. Objects have one more source
 * in between, the constant ID.
 */
#include "platform/framework/Action.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ConstantIds.h"

namespace mirewind::framework {

MW_REGISTER(Action) {
    type.Field("comment", &Action::comment).Field("willWait", &Action::willWait);
}

namespace {

// The parameter `parameterID` when it is of `type`; a miss is logged, since scene data that
// names a parameter expects it to be there.
const ActionParameter* Typed(const std::vector<ActionParameter>& parameters, int parameterID,
                             ParameterType type) {
    // A negative ID means that the step names no parameter, which is normal and not logged.
    if (parameterID < 0)
        return nullptr;
    const ActionParameter* p = ActionParameter::Find(parameters, parameterID);
    if (!p) {
        engine::Log::Warning(
            "action step: the running list has no parameter {}; the step's own "
            "value is used",
            parameterID);
        return nullptr;
    }
    // No conversion is made: an Integer parameter is refused where a Float is asked for.
    if (p->parameterType != type) {
        engine::Log::Warning(
            "action step: parameter {} of the running list is of type {}, not {}; the step's own "
            "value is used",
            parameterID, ActionParameter::TypeName(p->parameterType),
            ActionParameter::TypeName(type));
        return nullptr;
    }
    return p;
}

}  // namespace

// A titled step gives its type name followed by the title in quotes.
std::string Action::Describe() const {
    const auto& title = Type().Title();
    return title.empty() ? Type().Name() : Type().Name() + " \"" + title + "\"";
}

engine::Runtime& Action::runtime() const {
    return runtime_ ? *runtime_ : engine::Runtime::Current();
}

engine::GameObject* Action::AssignObject(const std::vector<ActionParameter>& parameters,
                                         int parameterID, int constantID,
                                         engine::GameObject* field) const {
    // A parameter of the right type settles the matter even when its reference is empty; the
    // constant ID and the field are then not tried.
    if (const ActionParameter* p = Typed(parameters, parameterID, ParameterType::GameObject))
        return p->gameObject.Get();
    // Reached when no usable parameter was found. Zero means that no constant ID is set, so it is
    // neither looked up nor logged.
    if (constantID != 0) {
        if (engine::GameObject* found = runtime().Service<ConstantIds>().Find(constantID))
            return found;
        engine::Log::Warning(
            "action step: no object has the constant ID {}; the step's own "
            "object is used",
            constantID);
    }
    return field;
}

// Like the other plain-value forms, this takes the parameter's value as it stands, so a parameter
// holding 0 still replaces a field of 5. The field is used for a negative ID, an ID not found or
// another type.
int Action::AssignInteger(const std::vector<ActionParameter>& parameters, int parameterID,
                          int field) {
    const ActionParameter* p = Typed(parameters, parameterID, ParameterType::Integer);
    return p ? p->intValue : field;
}

float Action::AssignFloat(const std::vector<ActionParameter>& parameters, int parameterID,
                          float field) {
    const ActionParameter* p = Typed(parameters, parameterID, ParameterType::Float);
    return p ? p->floatValue : field;
}

bool Action::AssignBoolean(const std::vector<ActionParameter>& parameters, int parameterID,
                           bool field) {
    const ActionParameter* p = Typed(parameters, parameterID, ParameterType::Boolean);
    return p ? p->boolValue : field;
}

// Returns a copy, so the step's string does not depend on how long the parameter list lives.
std::string Action::AssignString(const std::vector<ActionParameter>& parameters, int parameterID,
                                 const std::string& field) {
    const ActionParameter* p = Typed(parameters, parameterID, ParameterType::String);
    return p ? p->stringValue : field;
}

}  // namespace mirewind::framework
