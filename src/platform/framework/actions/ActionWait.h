#pragma once

#include "platform/framework/Action.h"

namespace mirewind::framework {

// Waits `seconds` of game time; skipped, it ends at once.
class ActionWait : public Action {
    MW_REFLECTED(ActionWait, Action)
  public:
    float seconds = 1.0f;
    // A float parameter of the running list that replaces `seconds`; -1 for none.
    int parameterID = -1;

    void AssignValues(const std::vector<ActionParameter>& parameters) override;
    float Run() override;
    void Skip() override;

  private:
    float duration_ = 0.0f;
};

}  // namespace mirewind::framework
