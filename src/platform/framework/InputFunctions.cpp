#include "platform/framework/InputFunctions.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/InputQueue.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/Runtime.h"

namespace mirewind::framework {

InputFunctions::InputFunctions(engine::Runtime& runtime) : runtime_(runtime) {
    ResetToDefaults();
    reader_ = runtime_.Service<engine::InputQueue>().AddReader(
        [this](const engine::InputRecord& record) { Read(record); });
}

InputFunctions::~InputFunctions() {
    if (auto* input = runtime_.FindService<engine::InputQueue>())
        input->RemoveReader(reader_);
}

namespace {
// Stands in front of whatever answered the axes before: the held ones answer from the list.
struct HeldAxes {
    const std::vector<engine::AxisValue>* held;
    std::function<float(std::string_view)> before;
    float operator()(std::string_view asked) const {
        for (const auto& axis : *held)
            if (axis.axis == asked)
                return axis.value;
        return before ? before(asked) : 0.0f;
    }
};
}  // namespace

// An axis of a record stays at its value for every frame after, until another record sets it
// or the axis function is replaced; other axes answer as before, from whatever stood behind.
void InputFunctions::Read(const engine::InputRecord& record) {
    for (const engine::AxisValue& axis : record.axes) {
        if (!getAxis.target<HeldAxes>()) {
            heldAxes_.clear();
            getAxis = HeldAxes{&heldAxes_, getAxis};
        }
        auto it = std::find_if(heldAxes_.begin(), heldAxes_.end(),
                               [&](const engine::AxisValue& a) { return a.axis == axis.axis; });
        if (it != heldAxes_.end())
            it->value = axis.value;
        else
            heldAxes_.push_back(axis);
    }
}

void InputFunctions::ResetToDefaults() {
    // The constructor fills the functions through this list, so a slot left out of it would start
    // empty and answer false or 0.
    for (Slot slot :
         {Slot::Button, Slot::ButtonDown, Slot::Axis, Slot::AnyButtonDown, Slot::FreeAim})
        ResetToDefault(slot);
}

void InputFunctions::ResetToDefault(Slot slot) {
    // The functions capture this pointer and look the keyboard up at each call, so building this
    // service does not need the keyboard service yet.
    engine::Runtime* runtime = &runtime_;
    switch (slot) {
        case Slot::Button:
            getButton = [runtime](std::string_view name) {
                return runtime->Service<engine::Keyboard>().GetKey(name);
            };
            break;
        case Slot::ButtonDown:
            getButtonDown = [runtime](std::string_view name) {
                return runtime->Service<engine::Keyboard>().GetKeyDown(name);
            };
            break;
        case Slot::Axis:
            getAxis = [](std::string_view) { return 0.0f; };
            break;
        case Slot::AnyButtonDown:
            anyButtonDown = [runtime] { return runtime->Service<engine::Keyboard>().AnyKeyDown(); };
            break;
        case Slot::FreeAim:
            getFreeAim = [](bool) { return glm::vec2(0.0f); };
            break;
    }
}

bool InputFunctions::GetButton(std::string_view name) const {
    // Calling an empty std::function throws, so it is tested first.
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
    // NaN and both infinities become 0; a finite value passes unchanged, even one beyond 1.
    return std::isfinite(value) ? value : 0.0f;
}

bool InputFunctions::AnyButtonDown() const {
    return anyButtonDown && anyButtonDown();
}

// Each component on its own: a replacement with one broken axis still aims along the other.
glm::vec2 InputFunctions::GetFreeAim(bool cursorIsLocked) const {
    if (!getFreeAim)
        return glm::vec2(0.0f);
    glm::vec2 aim = getFreeAim(cursorIsLocked);
    // An aim of (NaN, 0.5) comes out as (0, 0.5).
    return {std::isfinite(aim.x) ? aim.x : 0.0f, std::isfinite(aim.y) ? aim.y : 0.0f};
}

}  // namespace mirewind::framework
