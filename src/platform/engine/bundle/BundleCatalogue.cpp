/*
 * Answers questions about a list of bundles: lookup by name, hashes, and direct or transitive
 * dependencies. HashOf and DependenciesOf build on Find, where the first entry of a name wins, and
 * AllDependenciesOf keeps that rule through its own index. From gets the catalogue out of an
 * opened bundle.
 */
#include "platform/engine/bundle/BundleCatalogue.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Registry.h"
#include "platform/engine/bundle/AssetBundle.h"

namespace mirewind::engine {

MW_REGISTER(BundleCatalogue) {
    type.Field("bundles", &BundleCatalogue::bundles);
}

// The result points into bundles, so a change to that vector can leave it dangling.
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
    // The catalogue comes from the network: a chain of dependencies may be as long as the
    // list, so the walk keeps its own stack rather than recursing, and finds each bundle
    // through an index (the first entry of a name, as Find) rather than a scan.
    std::map<std::string_view, const BundleCatalogueEntry*> index;
    for (const auto& b : bundles)
        index.emplace(b.name, &b);
    // needs returns a reference that each Step keeps, so the empty list cannot be a temporary.
    static const std::vector<std::string> kNone;
    auto needs = [&](std::string_view name) -> const std::vector<std::string>& {
        auto it = index.find(name);
        return it == index.end() ? kNone : it->second->dependencies;
    };

    struct Step {
        std::string_view name;
        const std::vector<std::string>* dependencies;
        size_t next = 0;
    };
    std::vector<std::string> order;
    std::set<std::string_view> visited{bundle};
    std::vector<Step> path{{bundle, &needs(bundle)}};
    // Depth-first, emitting a name once its own list is used up. If A needs B and C, and B needs
    // C, the walk goes A, B, C and emits C, then B; back at A, C is already visited, so the result
    // is {C, B}.
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next == step.dependencies->size()) {
            // The bottom step is the bundle asked about, which is left out of its own result.
            if (path.size() > 1)
                order.emplace_back(step.name);
            path.pop_back();
            continue;
        }
        std::string_view dependency = (*step.dependencies)[step.next++];
        // The reference step must not be used after this push, which may move the stack's
        // elements.
        if (visited.insert(dependency).second)
            path.push_back({dependency, &needs(dependency)});
    }
    return order;
}

std::shared_ptr<BundleCatalogue> BundleCatalogue::From(AssetBundle& bundle) {
    if (auto named = bundle.LoadAsset<BundleCatalogue>(kAssetName))
        return named;
    // Candidates are tried in entry order, and one that does not load as a catalogue is passed
    // over.
    for (const auto& entry : bundle.Entries())
        if (entry.kind == StaticType().Name())
            if (auto found = bundle.LoadAsset<BundleCatalogue>(entry.name))
                return found;
    return nullptr;
}

}  // namespace mirewind::engine
