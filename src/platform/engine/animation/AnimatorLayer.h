#pragma once

#include <string>

#include "platform/engine/Reflected.h"

namespace mirewind::engine {

// A layer of an animator controller. Only layers with `ikPass` get an inverse-kinematics pass.
class AnimatorLayer : public Reflected {
    MW_REFLECTED(AnimatorLayer, Reflected)
  public:
    std::string name;
    float defaultWeight = 1.0f;
    bool ikPass = false;
};

}  // namespace mirewind::engine
