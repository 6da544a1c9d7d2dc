#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/bundle/BundleCatalogueEntry.h"

namespace mirewind::engine {

class AssetBundle;

// The list of every bundle of a platform folder, with hashes and dependencies. It travels as
// the asset "catalogue" in the bundle named like the platform folder.
class BundleCatalogue : public Asset {
    MW_REFLECTED(BundleCatalogue, Asset)
  public:
    static constexpr std::string_view kAssetName = "catalogue";

    std::vector<BundleCatalogueEntry> bundles;

    const BundleCatalogueEntry* Find(std::string_view bundle) const;
    std::vector<std::string> Names() const;
    // "" for a bundle it does not list.
    std::string HashOf(std::string_view bundle) const;
    std::vector<std::string> DependenciesOf(std::string_view bundle) const;
    // Every bundle `bundle` needs, directly or through others, each once, a bundle's own needs
    // before it; `bundle` itself is not among them. A cycle in the data ends where it closes.
    std::vector<std::string> AllDependenciesOf(std::string_view bundle) const;

    // The catalogue a bundle holds: the one named "catalogue", else the first of its kind.
    static std::shared_ptr<BundleCatalogue> From(AssetBundle& bundle);
};

}  // namespace mirewind::engine
