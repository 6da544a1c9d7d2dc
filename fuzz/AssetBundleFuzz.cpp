// Content bundles: the zip archive, its index.json and every entry the index names.
//
// An input that starts with "PK" is the archive itself, opened from memory and, as the
// download cache opens it, from a file; both must agree. Any other input is a list of entries
// ("PATH\nDATA", NUL between them; see fuzz::SplitEntries) packed into a sound archive here,
// so that changes to index.json and to the entries reach the readers behind the archive.
// An opened bundle hands out every asset and block of bytes it lists and its catalogue, then
// is mounted in a run that also has the game's content, where its scenes are read, its
// templates built and its assets found through the loader, and unloaded again.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleCatalogue.h"

namespace {

using namespace mirewind;

void Exercise(engine::AssetBundle& bundle) {
    for (const auto& entry : bundle.Entries()) {
        if (!bundle.Contains(entry.name, entry.kind))
            fuzz::Fail("a bundle does not contain an entry of its own index");
        if (entry.kind == "bytes") {
            bundle.ReadBytes(entry.name);
            continue;
        }
        const engine::TypeInfo* type = engine::Registry::Instance().Find(entry.kind);
        if (type && type->IsA(engine::Asset::StaticType()))
            bundle.LoadAsset(entry.name, *type);
    }
    engine::BundleCatalogue::From(bundle);

    engine::Runtime rt(fuzz::RunSettings());
    rt.Loader().AddSource(fuzz::GameContent());
    bundle.Mount(rt);
    for (const auto& scene : bundle.SceneNames())
        rt.Loader().Prepare(scene);
    for (const auto& entry : bundle.Entries())
        if (entry.kind == "template")
            rt.Loader().Template(entry.name);
    for (const auto& [type, name] : rt.Assets().Names()) {
        const engine::TypeInfo* info = engine::Registry::Instance().Find(type);
        if (info)
            rt.Assets().Find(*info, name);
    }
    bundle.Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::GameContent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = fuzz::Text(data, size);
    const bool raw = bytes.starts_with("PK");
    if (!raw)
        bytes = fuzz::Pack(fuzz::SplitEntries(bytes));

    std::string error;
    auto bundle = engine::AssetBundle::FromMemory("fuzzed", bytes, &error);
    if (bundle != nullptr && !error.empty())
        fuzz::Fail("a bundle opened with an error text");
    if (bundle == nullptr && error != engine::AssetBundle::InvalidText("fuzzed"))
        fuzz::Fail("a bundle refused without the error text");

    if (raw) {
        const auto file = fuzz::Scratch() / "bundle";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        auto fromFile = engine::AssetBundle::FromFile("fuzzed", file, &error);
        if ((fromFile == nullptr) != (bundle == nullptr))
            fuzz::Fail("the same archive opens from memory and not from a file, or the reverse");
        if (fromFile && fromFile->Entries().size() != bundle->Entries().size())
            fuzz::Fail("the same archive lists other entries from a file");
        if (fromFile)
            Exercise(*fromFile);
    }
    if (bundle)
        Exercise(*bundle);
    return 0;
}
