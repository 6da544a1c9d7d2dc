#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/animation/AnimatorLayer.h"
#include "platform/engine/animation/AnimatorParameter.h"

namespace mirewind::engine {

// What an animator plays: its parameters and its layers. Headless nothing is drawn, so the
// controller is its name, the parameters game code sets and the layers that weigh in.
// A controller that lists no layers has one, "Base Layer", without an inverse-kinematics pass.
class AnimatorController : public Asset {
    MW_REFLECTED(AnimatorController, Asset)
  public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // The first parameter of that name; nullptr when there is none.
    const AnimatorParameter* FindParameter(std::string_view parameterName) const;
    int LayerCount() const;
    // The layer at `index`, the implicit base layer included; nullptr out of range.
    const AnimatorLayer* Layer(int index) const;
};

}  // namespace mirewind::engine
