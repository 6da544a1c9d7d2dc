/*
 * Writes one global or local variable, with the variable's own type deciding which value is used.
 * AssignValues keeps a copy of the named list parameter; Run then looks the variable up, asks
 * FromList for a parameter of the matching type and falls back to the step's field. The variable
 * found is only read, for its type and current value, while the writes go through the setters of
 * the variables service.
 */
#include "platform/framework/actions/ActionSetVariable.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Variables.h"

namespace mirewind::framework {

MW_REGISTER(ActionSetVariable) {
    type.Field("location", &ActionSetVariable::location)
        .Field("variableID", &ActionSetVariable::variableID)
        .Field("increase", &ActionSetVariable::increase)
        .Field("intValue", &ActionSetVariable::intValue)
        .Field("boolValue", &ActionSetVariable::boolValue)
        .Field("floatValue", &ActionSetVariable::floatValue)
        .Field("stringValue", &ActionSetVariable::stringValue)
        .Field("parameterID", &ActionSetVariable::parameterID)
        .Step("Variable", "Set variable",
              "Sets a global or local game variable, or increases an integer or float one.");
}

void ActionSetVariable::AssignValues(const std::vector<ActionParameter>& parameters) {
    // Dropped first, so a parameter from an earlier run cannot stand in when this run supplies
    // none.
    parameter_.reset();
    if (parameterID < 0)
        return;
    // A copy rather than a pointer, so Run does not depend on the caller's vector still being
    // there.
    if (const ActionParameter* p = ActionParameter::Find(parameters, parameterID))
        parameter_ = *p;
    else
        engine::Log::Warning(
            "Set variable: the running list has no parameter {}; the step's own value is used",
            parameterID);
}

// The pointer leads into parameter_ and holds until the next AssignValues. Null sends the caller
// to its own field: silently when there is no parameter, after a warning when the type differs.
// Nothing is converted, so an integer parameter does not serve a float variable.
const ActionParameter* ActionSetVariable::FromList(ParameterType type) const {
    if (!parameter_)
        return nullptr;
    if (parameter_->parameterType == type)
        return &*parameter_;
    engine::Log::Warning(
        "Set variable: parameter {} is of type {}, not {}; the step's own value is used",
        parameterID, ActionParameter::TypeName(parameter_->parameterType),
        ActionParameter::TypeName(type));
    return nullptr;
}

float ActionSetVariable::Run() {
    auto& variables = runtime().Service<Variables>();
    const bool global = location == VariableLocation::Global;
    GameVariable* variable = global ? variables.Global(variableID) : variables.Local(variableID);
    if (!variable)
        return 0.0f;
    const char* where = global ? "global" : "local";
    if (increase &&
        (variable->type == VariableType::Boolean || variable->type == VariableType::String)) {
        // This only warns. The boolean and string cases below never look at `increase`, which is
        // why they end up setting the value.
        engine::Log::Warning(
            "Set variable: {} variable {} is a {} and cannot be increased; it is "
            "set instead",
            where, variableID, GameVariable::TypeName(variable->type));
    }
    switch (variable->type) {
        case VariableType::Integer: {
            const ActionParameter* p = FromList(ParameterType::Integer);
            const int given = p ? p->intValue : intValue;
            // Plain signed addition past the int range is undefined behaviour in C++, so the sum
            // goes through SaturatingAdd. A negative amount lowers the variable: 7 increased by -3
            // gives 4.
            const int value =
                increase ? GameVariable::SaturatingAdd(variable->GetInteger(), given) : given;
            if (global)
                variables.SetGlobalInt(variableID, value);
            else
                variables.SetLocalInt(variableID, value);
            break;
        }
        case VariableType::Float: {
            const ActionParameter* p = FromList(ParameterType::Float);
            const float given = p ? p->floatValue : floatValue;
            // A variable at 1.5 increased by 0.25 becomes 1.75; without `increase` it becomes
            // 0.25.
            const float value = increase ? variable->GetFloat() + given : given;
            if (global)
                variables.SetGlobalFloat(variableID, value);
            else
                variables.SetLocalFloat(variableID, value);
            break;
        }
        case VariableType::Boolean: {
            const ActionParameter* p = FromList(ParameterType::Boolean);
            const bool given = p ? p->boolValue : boolValue;
            if (global)
                variables.SetGlobalBool(variableID, given);
            else
                variables.SetLocalBool(variableID, given);
            break;
        }
        case VariableType::String: {
            const ActionParameter* p = FromList(ParameterType::String);
            // Both choices are existing strings, so the reference binds without a copy; the one
            // behind `p` lives in parameter_, which Run does not change.
            const std::string& given = p ? p->stringValue : stringValue;
            if (global)
                variables.SetGlobalString(variableID, given);
            else
                variables.SetLocalString(variableID, given);
            break;
        }
    }
    return 0.0f;
}

}  // namespace mirewind::framework
