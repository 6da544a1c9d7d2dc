#include "platform/framework/InputFunctions.h"

#include <cmath>

#include "platform/engine/Keyboard.h"
#include "platform/engine/Runtime.h"

namespace mirewind::framework {

InputFunctions::InputFunctions(engine::Runtime& runtime) : runtime_(runtime) {
    ResetToDefaults();
}

InputFunctions& InputFunctions::Get() {
    return engine::Runtime::Current().Service<InputFunctions>();
}

void InputFunctions::ResetToDefaults() {
    engine::Runtime* runtime = &runtime_;
    getButton = [runtime](std::string_view name) {
        return runtime->Service<engine::Keyboard>().GetKey(name);
    };
    getButtonDown = [runtime](std::string_view name) {
        return runtime->Service<engine::Keyboard>().GetKeyDown(name);
    };
    getAxis = [](std::string_view) { return 0.0f; };
    anyButtonDown = [runtime] { return runtime->Service<engine::Keyboard>().AnyKeyDown(); };
}

bool InputFunctions::GetButton(std::string_view name) const {
    return getButton && getButton(name);
}

bool InputFunctions::GetButtonDown(std::string_view name) const {
    return getButtonDown && getButtonDown(name);
}

// A replacement that answers something that is not a number reads as an axis at rest.
float InputFunctions::GetAxis(std::string_view name) const {
    if (!getAxis)
        return 0.0f;
    float value = getAxis(name);
    return std::isfinite(value) ? value : 0.0f;
}

bool InputFunctions::AnyButtonDown() const {
    return anyButtonDown && anyButtonDown();
}

}  // namespace mirewind::framework
