#pragma once

#include <string>

#include "platform/framework/ActionCheck.h"

namespace mirewind::framework {

// Whether an active object of that name is in the open scenes or among the objects kept
// across scene changes: lets a list take another way when something an earlier scene left
// behind (a keeper, a manager) is there. With a tag, the check is for any active object that
// carries it (zombies still about, say) and the name is not used.
class ActionCheckObject : public ActionCheck {
    MW_REFLECTED(ActionCheckObject, ActionCheck)
  public:
    std::string objectName;
    std::string tag;

    bool CheckCondition() override;
};

}  // namespace mirewind::framework
