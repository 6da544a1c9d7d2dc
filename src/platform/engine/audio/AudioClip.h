#pragma once

#include "platform/engine/Asset.h"

namespace mirewind::engine {

// A sound. Headless, nothing is heard: a clip is its name and how long it plays.
class AudioClip : public Asset {
    MW_REFLECTED(AudioClip, Asset)
  public:
    // Seconds.
    float length = 0.0f;
};

}  // namespace mirewind::engine
