/*
 * Puts the clip's name, length, speed and loop flag in the type registry; its time and playing
 * flag stay unregistered.
 */
#include "platform/engine/animation/AnimationClipState.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(AnimationClipState) {
    type.Field("name", &AnimationClipState::name)
        .Field("length", &AnimationClipState::length)
        .Field("speed", &AnimationClipState::speed)
        .Field("loop", &AnimationClipState::loop);
}

}  // namespace mirewind::engine
