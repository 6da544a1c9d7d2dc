#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/ActionCheck.h"

namespace mirewind {

// Takes the first output when the treasure component on the target object answers its check
// (enough coins for the lottery), the second otherwise or when there is no such component.
class ActionDataCheck : public framework::ActionCheck {
    MW_REFLECTED(ActionDataCheck, framework::ActionCheck)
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
