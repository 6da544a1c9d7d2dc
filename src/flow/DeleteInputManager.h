#pragma once

#include "platform/engine/Component.h"
#include "platform/touch/TouchControls.h"

namespace mirewind {

// Removes the "InputManager" object the touch kit creates by itself, at once, before the
// frame goes on. With two of them only the first one found goes.
class DeleteInputManager : public engine::Component {
    MW_REFLECTED(DeleteInputManager, engine::Component)
  public:
    static constexpr const char* kInputManagerName = touch::TouchControls::kInputManagerName;

  protected:
    void OnFirstEnabled() override;
};

}  // namespace mirewind
