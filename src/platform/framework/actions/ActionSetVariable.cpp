#include "platform/framework/actions/ActionSetVariable.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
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
        .Step("Variable", "Set variable",
              "Sets a global or local game variable, or increases an integer or float one.");
}

float ActionSetVariable::Run() {
    auto& variables = Variables::Get();
    const bool global = location == VariableLocation::Global;
    GameVariable* variable = global ? variables.Global(variableID) : variables.Local(variableID);
    if (!variable)
        return 0.0f;
    const char* where = global ? "global" : "local";
    if (increase &&
        (variable->type == VariableType::Boolean || variable->type == VariableType::String)) {
        engine::Log::Warning(
            "Set variable: {} variable {} is a {} and cannot be increased; it is "
            "set instead",
            where, variableID, GameVariable::TypeName(variable->type));
    }
    switch (variable->type) {
        case VariableType::Integer: {
            const int value =
                increase ? GameVariable::SaturatingAdd(variable->GetInteger(), intValue) : intValue;
            if (global)
                variables.SetGlobalInt(variableID, value);
            else
                variables.SetLocalInt(variableID, value);
            break;
        }
        case VariableType::Float: {
            const float value = increase ? variable->GetFloat() + floatValue : floatValue;
            if (global)
                variables.SetGlobalFloat(variableID, value);
            else
                variables.SetLocalFloat(variableID, value);
            break;
        }
        case VariableType::Boolean:
            if (global)
                variables.SetGlobalBool(variableID, boolValue);
            else
                variables.SetLocalBool(variableID, boolValue);
            break;
        case VariableType::String:
            if (global)
                variables.SetGlobalString(variableID, stringValue);
            else
                variables.SetLocalString(variableID, stringValue);
            break;
    }
    return 0.0f;
}

}  // namespace mirewind::framework
