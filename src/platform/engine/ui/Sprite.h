#pragma once

#include "platform/engine/Asset.h"

namespace mirewind::engine {

// A picture that interface images show. Headless, only its name and size matter.
class Sprite : public Asset {
    MW_REFLECTED(Sprite, Asset)
  public:
    int width = 0;
    int height = 0;
};

}  // namespace mirewind::engine
