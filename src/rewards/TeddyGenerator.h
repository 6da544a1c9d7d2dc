#pragma once

#include "rewards/ItemGenerator.h"

namespace mirewind {

// Scatters teddy bears, each lying at a turn of its own.
class TeddyGenerator : public ItemGenerator {
    MW_REFLECTED(TeddyGenerator, ItemGenerator)
  protected:
    // Three angles, about X, then Y, then Z, each from 0 to 360 degrees.
    glm::quat Turn() override;
};

}  // namespace mirewind
