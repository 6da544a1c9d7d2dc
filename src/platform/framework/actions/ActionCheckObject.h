#pragma once

#include <string>

#include "platform/framework/ActionCheck.h"

namespace mirewind::framework {

// Whether an active object of that name is in the open scenes or among the objects kept
// across scene changes: lets a list take another way when something an earlier scene left
// behind (a keeper, a manager) is there.
class ActionCheckObject : public ActionCheck {
    MW_REFLECTED(ActionCheckObject, ActionCheck)
  public:
    std::string objectName;

    bool CheckCondition() override;
};

}  // namespace mirewind::framework
