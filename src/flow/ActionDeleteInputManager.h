#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"

namespace mirewind {

// Removes the first "InputManager" object found at the end of the frame. The object field
// is overwritten with what the step finds; its editor value is not used.
class ActionDeleteInputManager : public framework::Action {
    MW_REFLECTED(ActionDeleteInputManager, framework::Action)
  public:
    engine::Ref<engine::GameObject> inputManager;

    float Run() override;
};

}  // namespace mirewind
