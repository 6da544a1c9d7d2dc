#include "platform/engine/bundle/BundleCatalogue.h"

#include <algorithm>
#include <functional>
#include <set>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Registry.h"
#include "platform/engine/bundle/AssetBundle.h"

namespace mirewind::engine {

MW_REGISTER(BundleCatalogue) {
    type.Field("bundles", &BundleCatalogue::bundles);
}

const BundleCatalogueEntry* BundleCatalogue::Find(std::string_view bundle) const {
    auto it = std::find_if(bundles.begin(), bundles.end(),
                           [bundle](const auto& b) { return b.name == bundle; });
    return it == bundles.end() ? nullptr : &*it;
}

std::vector<std::string> BundleCatalogue::Names() const {
    std::vector<std::string> names;
    for (const auto& b : bundles)
        names.push_back(b.name);
    return names;
}

std::string BundleCatalogue::HashOf(std::string_view bundle) const {
    const auto* entry = Find(bundle);
    return entry ? entry->hash : std::string();
}

std::vector<std::string> BundleCatalogue::DependenciesOf(std::string_view bundle) const {
    const auto* entry = Find(bundle);
    return entry ? entry->dependencies : std::vector<std::string>{};
}

std::vector<std::string> BundleCatalogue::AllDependenciesOf(std::string_view bundle) const {
    std::vector<std::string> order;
    std::set<std::string, std::less<>> visited{std::string(bundle)};
    std::function<void(std::string_view)> visit = [&](std::string_view name) {
        for (const auto& dependency : DependenciesOf(name)) {
            if (!visited.insert(dependency).second)
                continue;
            visit(dependency);
            order.push_back(dependency);
        }
    };
    visit(bundle);
    return order;
}

std::shared_ptr<BundleCatalogue> BundleCatalogue::From(AssetBundle& bundle) {
    if (auto named = bundle.LoadAsset<BundleCatalogue>(kAssetName))
        return named;
    for (const auto& entry : bundle.Entries())
        if (entry.kind == StaticType().Name())
            if (auto found = bundle.LoadAsset<BundleCatalogue>(entry.name))
                return found;
    return nullptr;
}

}  // namespace mirewind::engine
