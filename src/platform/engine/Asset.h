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

    // Lets go of the other assets this one holds. Assets may name one another, and themselves,
    // so the database that built them breaks those rings when it goes.
    virtual void DropReferences() {}
};

}  // namespace mirewind::engine
