#pragma once

#include <string>
#include <vector>

#include "platform/framework/Action.h"

namespace mirewind::test {

// A step for apparition fixtures: each run writes "reached:NAME" to the journal, NAME being
// the object its list was handed as first parameter, or "reached" when the list saw none.
class ApparitionRecord : public framework::Action {
    MW_REFLECTED(ApparitionRecord, framework::Action)
  public:
    static std::vector<std::string>& Journal();

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;

  private:
    std::string entry_;
};

}  // namespace mirewind::test
