#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Spins the loading emblem by a fixed turn each frame, however long the frame took: a long
// frame while a scene loads shows as a stutter, not as a jump.
class LoadingAnim : public engine::Component {
    MW_REFLECTED(LoadingAnim, engine::Component)
  protected:
    void OnFrame() override;
};

}  // namespace mirewind
