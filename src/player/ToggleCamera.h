#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Switches the camera and the light of its own object together, for action lists to call.
// An object that lacks one of them still has the other switched; the missing one is warned
// about once.
class ToggleCamera : public engine::Component {
    MW_REFLECTED(ToggleCamera, engine::Component)
  public:
    void TurnOn();
    void TurnOff();

  private:
    void Switch(bool on);

    bool warnedCamera_ = false;
    bool warnedLight_ = false;
};

}  // namespace mirewind
