#pragma once

#include <string>
#include <vector>

#include "platform/engine/Reflected.h"

namespace mirewind::engine {

// One bundle as the catalogue lists it: the SHA-256 (lowercase hex) of its file, and the
// bundles it needs loaded before it.
class BundleCatalogueEntry : public Reflected {
    MW_REFLECTED(BundleCatalogueEntry, Reflected)
  public:
    std::string name;
    std::string hash;
    std::vector<std::string> dependencies;
};

}  // namespace mirewind::engine
