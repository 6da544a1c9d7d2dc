#pragma once

#include "platform/engine/FieldTraits.h"

namespace mirewind {

// What the bundle sound step does to its sound object.
enum class SoundAction { Play = 0, FadeIn = 1, FadeOut = 2, Stop = 3 };

}  // namespace mirewind

MW_ENUM_NAMES(mirewind::SoundAction, "Play", "FadeIn", "FadeOut", "Stop");
