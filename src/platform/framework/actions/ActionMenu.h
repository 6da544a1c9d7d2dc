#pragma once

#include <string>

#include "platform/framework/Action.h"

namespace mirewind::framework {

// Turns a menu on or off by name.
class ActionMenu : public Action {
    MW_REFLECTED(ActionMenu, Action)
  public:
    std::string menuName;
    // A string parameter of the running list that replaces `menuName`; -1 for none.
    int parameterID = -1;
    bool turnOn = true;

    void AssignValues(const std::vector<ActionParameter>& parameters) override;
    float Run() override;

  private:
    std::string resolved_;
};

}  // namespace mirewind::framework
