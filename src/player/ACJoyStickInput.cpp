/*
 * Routes the framework's input queries to the touch controls. On first enable, four small function
 * objects, each holding a pointer to this component, go into the input service. A framework query
 * then calls one of them, which calls the matching Custom method, which asks the touch service
 * under the same name. On destruction each slot is checked separately and reset only if it still
 * holds this component's function.
 */
#include "player/ACJoyStickInput.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/InputFunctions.h"
#include "platform/touch/TouchControls.h"

namespace mirewind {

MW_REGISTER(ACJoyStickInput) {}

namespace {

using Slot = framework::InputFunctions::Slot;

// The installed functions, told apart from anyone else's by their type and their owner.
struct AxisBridge {
    // A plain pointer that does not keep the component alive, which is why OnDestroyed has to take
    // the bridge out of its slot.
    const ACJoyStickInput* owner;
    float operator()(std::string_view name) const { return owner->CustomGetAxis(name); }
};
struct FreeAimBridge {
    const ACJoyStickInput* owner;
    glm::vec2 operator()(bool locked) const { return owner->CustomFreeAim(locked); }
};
struct ButtonDownBridge {
    const ACJoyStickInput* owner;
    bool operator()(std::string_view name) const { return owner->CustomButtonDown(name); }
};
struct ButtonBridge {
    const ACJoyStickInput* owner;
    bool operator()(std::string_view name) const { return owner->CustomButton(name); }
};

template <typename Bridge, typename Function>
bool Installed(const Function& function, const ACJoyStickInput* owner) {
    // target gives null when the slot is empty or holds another type of function. The owner
    // comparison then tells two components of this class apart, since both install the same bridge
    // types.
    const Bridge* bridge = function.template target<Bridge>();
    return bridge && bridge->owner == owner;
}

}  // namespace

float ACJoyStickInput::CustomGetAxis(std::string_view AxisName) const {
    return runtime().Service<touch::TouchControls>().GetAxis(AxisName);
}

glm::vec2 ACJoyStickInput::CustomFreeAim(bool cursorIsLocked) const {
    (void)cursorIsLocked;
    auto& controls = runtime().Service<touch::TouchControls>();
    return {controls.GetAxis(kFreeAimX), controls.GetAxis(kFreeAimY)};
}

bool ACJoyStickInput::CustomButtonDown(std::string_view buttonName) const {
    return runtime().Service<touch::TouchControls>().GetButtonDown(buttonName);
}

bool ACJoyStickInput::CustomButton(std::string_view buttonName) const {
    return runtime().Service<touch::TouchControls>().GetButton(buttonName);
}

void ACJoyStickInput::OnFirstEnabled() {
    auto& input = runtime().Service<framework::InputFunctions>();
    input.getAxis = AxisBridge{this};
    input.getFreeAim = FreeAimBridge{this};
    input.getButtonDown = ButtonDownBridge{this};
    input.getButton = ButtonBridge{this};
    installed_ = true;
}

void ACJoyStickInput::OnDestroyed() {
    // A component that never reached its first enable put nothing in, so it must not reset slots
    // either.
    if (!installed_)
        return;
    // The service may already be gone, and then there is nothing to give back.
    auto* input = runtime().FindService<framework::InputFunctions>();
    if (!input)
        return;
    if (Installed<AxisBridge>(input->getAxis, this))
        input->ResetToDefault(Slot::Axis);
    if (Installed<FreeAimBridge>(input->getFreeAim, this))
        input->ResetToDefault(Slot::FreeAim);
    if (Installed<ButtonDownBridge>(input->getButtonDown, this))
        input->ResetToDefault(Slot::ButtonDown);
    if (Installed<ButtonBridge>(input->getButton, this))
        input->ResetToDefault(Slot::Button);
}

}  // namespace mirewind
