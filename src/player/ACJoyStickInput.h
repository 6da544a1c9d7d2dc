#pragma once

#include <glm/vec2.hpp>

#include <string_view>

#include "platform/engine/Component.h"

namespace mirewind {

// Puts the touch controls behind the framework's input: axes, free aiming, and buttons (pressed
// this frame and held) are read from the touch kit under the names the framework asks for. The
// held state goes too, because running is held on the "Run" button. Installed once, when the
// component first runs; destroying it gives the framework back its own input, unless another
// component has since put its own functions in place.
class ACJoyStickInput : public engine::Component {
    MW_REFLECTED(ACJoyStickInput, engine::Component)
  public:
    float CustomGetAxis(std::string_view AxisName) const;
    // The touch axes "FreeAim X" and "FreeAim Y"; the touch screen has no cursor to lock.
    glm::vec2 CustomFreeAim(bool cursorIsLocked) const;
    bool CustomButtonDown(std::string_view buttonName) const;
    bool CustomButton(std::string_view buttonName) const;

    static constexpr const char* kFreeAimX = "FreeAim X";
    static constexpr const char* kFreeAimY = "FreeAim Y";

  protected:
    void OnFirstEnabled() override;
    void OnDestroyed() override;

  private:
    bool installed_ = false;
};

}  // namespace mirewind
