#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"

namespace mirewind {

// Switches an object on or off.
class ActionActive : public framework::Action {
    MW_REFLECTED(ActionActive, framework::Action)
  public:
    engine::Ref<engine::GameObject> target;
    bool active = false;
    int parameterID = -1;
    int constantID = 0;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;

  private:
    // Kept apart from `target`, so that a list run with a parameter leaves the editor's
    // object for the runs after it.
    engine::Ref<engine::GameObject> resolved_;
};

}  // namespace mirewind
