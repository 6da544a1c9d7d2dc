#pragma once

#include "platform/engine/FieldTraits.h"

namespace mirewind::runner {

// The kinds of consumable, numbered as the progress record stores them. NONE and MAX_COUNT
// bound the range; no consumable is of either.
enum class ConsumableType {
    NONE = 0,
    COIN_MAG = 1,
    SCORE_MULTIPLAYER = 2,
    INVINCIBILITY = 3,
    EXTRALIFE = 4,
    MAX_COUNT = 5
};

}  // namespace mirewind::runner

MW_ENUM_NAMES(mirewind::runner::ConsumableType, "NONE", "COIN_MAG", "SCORE_MULTIPLAYER",
              "INVINCIBILITY", "EXTRALIFE", "MAX_COUNT");
