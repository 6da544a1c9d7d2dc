#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"

namespace mirewind {

// Marks the door or drawer on the target object open or closed.
class ActionSetDoorStatus : public framework::Action {
    MW_REFLECTED(ActionSetDoorStatus, framework::Action)
  public:
    engine::Ref<engine::GameObject> target;
    int parameterID = -1;
    int constantID = 0;
    bool isOpen = false;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;

  private:
    engine::Ref<engine::GameObject> resolved_;
};

}  // namespace mirewind
