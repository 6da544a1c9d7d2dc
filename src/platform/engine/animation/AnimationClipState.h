#pragma once

#include <string>

#include "platform/engine/Reflected.h"

namespace mirewind::engine {

// One named clip of an animation player, with its playback state. Headless a clip is its name
// and length; playing it only moves its time on.
class AnimationClipState : public Reflected {
    MW_REFLECTED(AnimationClipState, Reflected)
  public:
    std::string name;
    // Seconds at speed 1.
    float length = 1.0f;
    float speed = 1.0f;
    bool loop = false;

    // Seconds into the clip, and whether it is playing.
    float time = 0.0f;
    bool playing = false;
};

}  // namespace mirewind::engine
