#pragma once

#include <glm/vec3.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Reflected.h"
#include "platform/engine/Value.h"

namespace mirewind::framework {

// GlobalVariable and LocalVariable parameters carry the variable's ID in intValue.
enum class ParameterType {
    Integer,
    Float,
    String,
    Boolean,
    GameObject,
    GlobalVariable,
    LocalVariable,
    Vector3
};

// One typed value an action list is run with. Steps name a parameter by its ID; a parameter
// whose id is left at -1 has its place in the list as its ID, so scene data may simply list
// the parameters in order.
struct ActionParameter : engine::Reflected {
    MW_REFLECTED(ActionParameter, engine::Reflected)
  public:
    int id = -1;
    std::string label;
    ParameterType parameterType = ParameterType::Integer;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    bool boolValue = false;
    engine::Ref<engine::GameObject> gameObject;
    glm::vec3 vector3Value{0.0f};

    static ActionParameter OfInteger(int value, int id = -1);
    static ActionParameter OfFloat(float value, int id = -1);
    static ActionParameter OfString(std::string value, int id = -1);
    static ActionParameter OfBoolean(bool value, int id = -1);
    static ActionParameter OfObject(engine::GameObject* value, int id = -1);

    // The ID steps use for the parameter at `index` of its list.
    int EffectiveId(size_t index) const { return id >= 0 ? id : static_cast<int>(index); }
    // The value as a message argument; a vector has none.
    engine::Value ToValue() const;
    // Takes the value of `other` when both are of the same type; answers whether it did.
    bool TakeValue(const ActionParameter& other);

    // The parameter with ID `parameterID`, or nullptr; a negative ID names none.
    static const ActionParameter* Find(const std::vector<ActionParameter>& parameters,
                                       int parameterID);
    static std::string_view TypeName(ParameterType type);
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::ParameterType, "Integer", "Float", "String", "Boolean",
              "GameObject", "GlobalVariable", "LocalVariable", "Vector3");
