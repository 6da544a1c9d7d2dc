#pragma once

#include <optional>
#include <string>

#include "platform/framework/Action.h"
#include "platform/framework/actions/VariableLocation.h"

namespace mirewind::framework {

// Sets a game variable to the value of its own type among the fields (a string's text in
// language 0), or raises an integer or a float by it. With `parameterID`, the value comes
// from that parameter of the running list instead, when it is of the variable's type. A
// variable that is not defined is logged by the variables and left alone.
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
    // A parameter of the running list that replaces the value field; -1 for none.
    int parameterID = -1;

    void AssignValues(const std::vector<ActionParameter>& parameters) override;
    float Run() override;

  private:
    // The value from the list when its parameter is of `type`, else the field (with a
    // warning when a parameter was named but does not fit).
    const ActionParameter* FromList(ParameterType type) const;

    std::optional<ActionParameter> parameter_;
};

}  // namespace mirewind::framework
