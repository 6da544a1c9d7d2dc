#pragma once

#include <string>

#include "platform/framework/Action.h"
#include "platform/framework/actions/VariableLocation.h"

namespace mirewind::framework {

// Sets a game variable to the value of its own type among the fields (a string's text in
// language 0), or raises an integer or a float by it. A variable that is not defined is
// logged by the variables and left alone.
class ActionSetVariable : public Action {
    MW_REFLECTED(ActionSetVariable, Action)
  public:
    VariableLocation location = VariableLocation::Global;
    int variableID = 0;
    bool increase = false;
    int intValue = 0;
    bool boolValue = false;
    float floatValue = 0.0f;
    std::string stringValue;

    float Run() override;
};

}  // namespace mirewind::framework
