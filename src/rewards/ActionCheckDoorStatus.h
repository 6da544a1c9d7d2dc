#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/ActionCheck.h"

namespace mirewind {

// Takes the first output when the door or drawer on the target object is marked open, the
// second when it is closed or there is no door.
class ActionCheckDoorStatus : public framework::ActionCheck {
    MW_REFLECTED(ActionCheckDoorStatus, framework::ActionCheck)
  public:
    engine::Ref<engine::GameObject> target;
    int parameterID = -1;
    int constantID = 0;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    bool CheckCondition() override;

  private:
    engine::Ref<engine::GameObject> resolved_;
};

}  // namespace mirewind
