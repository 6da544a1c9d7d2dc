#pragma once

#include "platform/framework/Action.h"

namespace mirewind {

// Switches the on-screen controls, the heads-up display and the player's perks between the
// first-person and the third-person layout.
class ActionSwitchJoystickController : public framework::Action {
    MW_REFLECTED(ActionSwitchJoystickController, framework::Action)
  public:
    bool isFirstperson = false;

    float Run() override;
};

}  // namespace mirewind
