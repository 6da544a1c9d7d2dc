/*
 * Looks up one game variable and compares it with the step field that matches the variable's own
 * type; the other value fields are ignored. Integers and floats go straight to the shared Compare
 * template with any comparison. Booleans and strings first pass a gate that lets only equality and
 * inequality through.
 */
#include "platform/framework/actions/ActionCheckVariable.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Variables.h"

namespace mirewind::framework {

MW_REGISTER(ActionCheckVariable) {
    type.Field("location", &ActionCheckVariable::location)
        .Field("variableID", &ActionCheckVariable::variableID)
        .Field("comparison", &ActionCheckVariable::comparison)
        .Field("intValue", &ActionCheckVariable::intValue)
        .Field("boolValue", &ActionCheckVariable::boolValue)
        .Field("floatValue", &ActionCheckVariable::floatValue)
        .Field("stringValue", &ActionCheckVariable::stringValue)
        .Step("Variable", "Check variable",
              "Compares a global or local game variable with a value and takes the matching "
              "output.");
}

namespace {

// `a` is the variable's value and `b` the step's, so Less with a variable at 3 and a value of 5
// tests 3 < 5 and answers true. Floats are compared exactly, so a value built up by additions can
// miss Equal by a rounding error.
template <typename T>
bool Compare(const T& a, VariableComparison comparison, const T& b) {
    switch (comparison) {
        case VariableComparison::Equal:
            return a == b;
        case VariableComparison::NotEqual:
            return a != b;
        case VariableComparison::Less:
            return a < b;
        case VariableComparison::LessOrEqual:
            return a <= b;
        case VariableComparison::Greater:
            return a > b;
        case VariableComparison::GreaterOrEqual:
            return a >= b;
    }
    // Reached only when `comparison` holds none of the enumerators.
    return false;
}

}  // namespace

bool ActionCheckVariable::CheckCondition() {
    auto& variables = runtime().Service<Variables>();
    const bool global = location == VariableLocation::Global;
    GameVariable* variable = global ? variables.Global(variableID) : variables.Local(variableID);
    // An undefined variable answers false to every comparison, NotEqual included.
    if (!variable)
        return false;
    switch (variable->type) {
        case VariableType::Integer:
            return Compare(variable->GetInteger(), comparison, intValue);
        case VariableType::Float:
            return Compare(variable->GetFloat(), comparison, floatValue);
        case VariableType::Boolean:
        case VariableType::String:
            break;
    }
    // Without this gate the template would compile and quietly order these types too: false before
    // true, and strings by their characters.
    if (comparison != VariableComparison::Equal && comparison != VariableComparison::NotEqual) {
        engine::Log::Warning(
            "Check variable: {} variable {} is a {}, which compares only for "
            "equality; the check answers false",
            global ? "global" : "local", variableID, GameVariable::TypeName(variable->type));
        return false;
    }
    if (variable->type == VariableType::Boolean)
        return Compare(variable->GetBool(), comparison, boolValue);
    return Compare(variable->GetString(), comparison, stringValue);
}

}  // namespace mirewind::framework
