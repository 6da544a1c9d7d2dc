/*
 * Registers a layer's name, default weight and inverse-kinematics switch, so that each can be
 * reached by field name.
 */
#include "platform/engine/animation/AnimatorLayer.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(AnimatorLayer) {
    type.Field("name", &AnimatorLayer::name)
        .Field("defaultWeight", &AnimatorLayer::defaultWeight)
        .Field("ikPass", &AnimatorLayer::ikPass);
}

}  // namespace mirewind::engine
