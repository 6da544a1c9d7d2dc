#pragma once

#include "rewards/ItemGenerator.h"

namespace mirewind {

// Scatters ammunition, all aligned with the world axes.
class AmmoGenerator : public ItemGenerator {
    MW_REFLECTED(AmmoGenerator, ItemGenerator)
};

}  // namespace mirewind
