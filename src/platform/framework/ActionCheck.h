#pragma once

#include "platform/framework/Action.h"

namespace mirewind::framework {

// The base of check steps: a step that answers true or false once it has finished, and
// whose two outputs scene data sets as "onTrue" and "onFalse".
class ActionCheck : public Action {
    MW_REFLECTED(ActionCheck, Action)
  public:
    bool IsCheck() const final { return true; }
    // Most checks decide at once.
    float Run() override { return 0.0f; }
};

}  // namespace mirewind::framework
