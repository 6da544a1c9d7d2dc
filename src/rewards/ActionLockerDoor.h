#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"

namespace mirewind {

// Opens the first locker under the target object's parent: scene data aims the step at a
// part of the locker, such as its handle.
class ActionLockerDoor : public framework::Action {
    MW_REFLECTED(ActionLockerDoor, framework::Action)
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
