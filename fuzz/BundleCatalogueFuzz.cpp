// The bundle catalogue: the input is the text of the catalogue asset, which travels in the
// platform's bundle. It is packed here into a sound bundle as the asset "catalogue", read
// back through BundleCatalogue::From, and asked what the bundle loader asks of it for every
// bundle it lists and every dependency it names: the hash, the download key made from it, the
// direct dependencies and the whole order of dependencies.

#include <cstddef>
#include <cstdint>
#include <set>

#include "FuzzSupport.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleCatalogue.h"
#include "platform/engine/bundle/DownloadCache.h"

namespace {

using namespace mirewind;

// Each question walks the list; a long list is asked about its first bundles only.
constexpr size_t kMaxAsked = 32;
constexpr const char* kIndex =
    R"([{"name": "catalogue", "kind": "BundleCatalogue", "path": "catalogue.json"}])";

void Ask(const engine::BundleCatalogue& catalogue, const std::string& bundle) {
    engine::DownloadCache::KeyForHash(bundle, catalogue.HashOf(bundle));
    catalogue.DependenciesOf(bundle);
    auto all = catalogue.AllDependenciesOf(bundle);
    std::set<std::string> seen;
    for (const auto& name : all) {
        if (name == bundle)
            fuzz::Fail("a bundle is listed among its own dependencies");
        if (!seen.insert(name).second)
            fuzz::Fail("a dependency is listed twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes =
        fuzz::Pack({{"index.json", kIndex}, {"catalogue.json", fuzz::Text(data, size)}});
    auto bundle = engine::AssetBundle::FromMemory("Android", bytes, nullptr);
    if (!bundle)
        fuzz::Fail("a packed catalogue bundle did not open");
    auto catalogue = engine::BundleCatalogue::From(*bundle);
    if (!catalogue)
        return 0;
    std::set<std::string> asked;
    auto ask = [&](const std::string& name) {
        if (asked.size() < kMaxAsked && asked.insert(name).second)
            Ask(*catalogue, name);
    };
    for (const auto& entry : catalogue->bundles) {
        if (catalogue->Find(entry.name) == nullptr)
            fuzz::Fail("a listed bundle is not found");
        ask(entry.name);
        for (const auto& name : entry.dependencies)
            ask(name);
    }
    catalogue->Names();
    return 0;
}
