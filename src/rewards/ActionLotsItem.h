#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"

namespace mirewind {

// Draws the lottery of the door or drawer on the target object (once per door, and only
// once it is marked open).
class ActionLotsItem : public framework::Action {
    MW_REFLECTED(ActionLotsItem, framework::Action)
  public:
    engine::Ref<engine::GameObject> target;
    int parameterID = -1;
    int constantID = 0;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;

  private:
    engine::Ref<engine::GameObject> resolved_;
};

}  // namespace mirewind
