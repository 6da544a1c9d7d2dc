#pragma once

#include <optional>
#include <string_view>

#include "platform/engine/FieldTraits.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

enum class InputMethod { MouseAndKeyboard, KeyboardOrController, TouchScreen };

// The framework's settings of a run (a runtime service). The input method comes from the
// settings' "framework.inputMethod" (one of the names above); the game is played on a touch
// screen unless the settings say otherwise.
class FrameworkSettings {
  public:
    static constexpr const char* kInputMethodKey = "framework.inputMethod";

    explicit FrameworkSettings(engine::Runtime& runtime);

    InputMethod GetInputMethod() const { return inputMethod_; }
    void SetInputMethod(InputMethod method) { inputMethod_ = method; }

    static std::string_view Name(InputMethod method);
    static std::optional<InputMethod> ParseInputMethod(std::string_view name);

  private:
    InputMethod inputMethod_ = InputMethod::TouchScreen;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::InputMethod, "MouseAndKeyboard", "KeyboardOrController",
              "TouchScreen");
