#pragma once

#include <glm/vec2.hpp>

#include <functional>
#include <string_view>
#include <vector>

#include "platform/engine/InputRecord.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

// The input the framework's own services read (a runtime service), as replaceable functions:
// the touch bridge may put the virtual controls behind them and tests may script them. By
// default a button is the engine keyboard's key of the same name, every axis rests at 0 and the
// free-aim vector is zero. A function set to empty answers false or 0.
class InputFunctions {
  public:
    explicit InputFunctions(engine::Runtime& runtime);
    ~InputFunctions();
    InputFunctions(const InputFunctions&) = delete;
    InputFunctions& operator=(const InputFunctions&) = delete;

    std::function<bool(std::string_view)> getButton;
    std::function<bool(std::string_view)> getButtonDown;
    std::function<float(std::string_view)> getAxis;
    std::function<bool()> anyButtonDown;
    // How far the player aims away from the view's centre this frame; the flag tells whether
    // the cursor is locked to the screen.
    std::function<glm::vec2(bool cursorIsLocked)> getFreeAim;

    enum class Slot { Button, ButtonDown, Axis, AnyButtonDown, FreeAim };

    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    float GetAxis(std::string_view name) const;
    bool AnyButtonDown() const;
    glm::vec2 GetFreeAim(bool cursorIsLocked) const;

    void ResetToDefaults();
    // Only that one function: whoever replaced the others keeps them.
    void ResetToDefault(Slot slot);

  private:
    void Read(const engine::InputRecord& record);

    engine::Runtime& runtime_;
    int reader_ = 0;
    std::vector<engine::AxisValue> heldAxes_;
};

}  // namespace mirewind::framework
