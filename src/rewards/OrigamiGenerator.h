#pragma once

#include "rewards/ItemGenerator.h"

namespace mirewind {

// Scatters origami, all aligned with the world axes.
class OrigamiGenerator : public ItemGenerator {
    MW_REFLECTED(OrigamiGenerator, ItemGenerator)
};

}  // namespace mirewind
