#pragma once

#include <string>

#include "platform/engine/Reflected.h"

namespace mirewind::engine {

// A named resource that scene data refers to by name: clips, sprites, action lists, ...
// Assets come from asset files in the content folder or out of bundles.
class Asset : public Reflected {
    MW_REFLECTED(Asset, Reflected)
  public:
    std::string name;
};

}  // namespace mirewind::engine
