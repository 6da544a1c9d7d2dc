#pragma once

#include <array>

#include "platform/framework/Action.h"

namespace mirewind {

// Switches the on-screen controls, the heads-up display and the player's perks between the
// first-person and the third-person layout. A scene without both stick objects is not a
// gameplay scene: the step leaves everything as it is.
class ActionSwitchJoystickController : public framework::Action {
    MW_REFLECTED(ActionSwitchJoystickController, framework::Action)
  public:
    bool isFirstperson = false;

    static constexpr const char* kCameraThird = "Camera Third";
    static constexpr const char* kCameraFirst = "Camera First";
    // The held-item value of global 2 that means the gun.
    static constexpr int kPlayerTypeGun = 1;

    enum class Layout { FirstPersonGun, FirstPersonOther, ThirdPerson };
    struct LayoutRow {
        const char* control;
        bool firstPersonGun;
        bool firstPersonOther;
        bool thirdPerson;
        bool ShownIn(Layout layout) const;
    };
    static const std::array<LayoutRow, 6>& Layouts();

    float Run() override;
};

}  // namespace mirewind
