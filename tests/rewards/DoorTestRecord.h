#pragma once

#include <string>
#include <vector>

#include "platform/framework/Action.h"

namespace mirewind::test {

// A step for stage fixtures: each run writes "label" to the journal, or "label:value" with
// the value of the running list's parameter `parameterID` (a text, or an object's name).
class DoorTestRecord : public framework::Action {
    MW_REFLECTED(DoorTestRecord, framework::Action)
  public:
    std::string label;
    int parameterID = -1;

    static std::vector<std::string>& Journal();

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;

  private:
    std::string entry_;
};

}  // namespace mirewind::test
