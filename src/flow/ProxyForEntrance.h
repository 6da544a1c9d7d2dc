#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Moves straight on to the entrance: an asynchronous load that replaces every open scene
// once it is ready.
class ProxyForEntrance : public engine::Component {
    MW_REFLECTED(ProxyForEntrance, engine::Component)
  protected:
    void OnFirstEnabled() override;
};

}  // namespace mirewind
