#pragma once

#include <string>

#include "platform/engine/FieldTraits.h"
#include "platform/framework/ActionCheck.h"
#include "platform/framework/actions/VariableLocation.h"

namespace mirewind::framework {

enum class VariableComparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// Compares a game variable with the value of its type among the fields: "variable
// comparison value". Booleans and strings compare only for equality; another comparison,
// or a variable that is not defined, answers false after a warning.
class ActionCheckVariable : public ActionCheck {
    MW_REFLECTED(ActionCheckVariable, ActionCheck)
  public:
    VariableLocation location = VariableLocation::Global;
    int variableID = 0;
    VariableComparison comparison = VariableComparison::Equal;
    int intValue = 0;
    bool boolValue = false;
    float floatValue = 0.0f;
    std::string stringValue;

    bool CheckCondition() override;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::VariableComparison, "Equal", "NotEqual", "Less", "LessOrEqual",
              "Greater", "GreaterOrEqual");
