/*
 * Holds the typed values that action lists are run with: making them, copying one over another,
 * finding them by ID and turning them into engine values. parameterType tells which of the value
 * fields counts, and the factories set the two together.
 */
#include "platform/framework/ActionParameter.h"

#include <utility>

#include "platform/engine/Registry.h"

namespace mirewind::framework {

MW_REGISTER(ActionParameter) {
    type.Field("id", &ActionParameter::id)
        .Field("label", &ActionParameter::label)
        .Field("parameterType", &ActionParameter::parameterType)
        .Field("intValue", &ActionParameter::intValue)
        .Field("floatValue", &ActionParameter::floatValue)
        .Field("stringValue", &ActionParameter::stringValue)
        .Field("boolValue", &ActionParameter::boolValue)
        .Field("gameObject", &ActionParameter::gameObject)
        .Field("vector3Value", &ActionParameter::vector3Value);
}

// The factories fill only the field that matches the type. With the default ID of -1 the parameter
// goes by its place in the list it is put into.
ActionParameter ActionParameter::OfInteger(int value, int id) {
    ActionParameter p;
    p.id = id;
    p.parameterType = ParameterType::Integer;
    p.intValue = value;
    return p;
}

ActionParameter ActionParameter::OfFloat(float value, int id) {
    ActionParameter p;
    p.id = id;
    p.parameterType = ParameterType::Float;
    p.floatValue = value;
    return p;
}

ActionParameter ActionParameter::OfString(std::string value, int id) {
    ActionParameter p;
    p.id = id;
    p.parameterType = ParameterType::String;
    p.stringValue = std::move(value);
    return p;
}

ActionParameter ActionParameter::OfBoolean(bool value, int id) {
    ActionParameter p;
    p.id = id;
    p.parameterType = ParameterType::Boolean;
    p.boolValue = value;
    return p;
}

ActionParameter ActionParameter::OfObject(engine::GameObject* value, int id) {
    ActionParameter p;
    p.id = id;
    p.parameterType = ParameterType::GameObject;
    p.gameObject = engine::Ref<engine::GameObject>(value);
    return p;
}

// Both variable kinds yield the variable's ID, not what the variable holds. A vector falls out of
// the switch and yields an empty Value.
engine::Value ActionParameter::ToValue() const {
    switch (parameterType) {
        case ParameterType::Integer:
        case ParameterType::GlobalVariable:
        case ParameterType::LocalVariable:
            return intValue;
        case ParameterType::Float:
            return floatValue;
        case ParameterType::String:
            return stringValue;
        case ParameterType::Boolean:
            return boolValue;
        case ParameterType::GameObject:
            return gameObject;
        case ParameterType::Vector3:
            break;
    }
    return {};
}

bool ActionParameter::TakeValue(const ActionParameter& other) {
    // Checked before anything is copied, so a refused value leaves this one untouched.
    if (other.parameterType != parameterType)
        return false;
    // The value fields are copied whatever the type is; id and label stay, since they belong to
    // the declaration.
    intValue = other.intValue;
    floatValue = other.floatValue;
    stringValue = other.stringValue;
    boolValue = other.boolValue;
    gameObject = other.gameObject;
    vector3Value = other.vector3Value;
    return true;
}

const ActionParameter* ActionParameter::Find(const std::vector<ActionParameter>& parameters,
                                             int parameterID) {
    if (parameterID < 0)
        return nullptr;
    // The first match wins. With IDs 5 and -1 in the list, 5 finds the first parameter and 1 finds
    // the second, while 0 finds none.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].EffectiveId(i) == parameterID)
            return &parameters[i];
    return nullptr;
}

std::string_view ActionParameter::TypeName(ParameterType type) {
    auto i = static_cast<size_t>(type);
    // The names are indexed by the enum's number, so their order must follow that of
    // ParameterType. A number past the end gives "unknown".
    const auto& names = engine::EnumNames<ParameterType>::kNames;
    return i < names.size() ? names[i] : std::string_view("unknown");
}

}  // namespace mirewind::framework
