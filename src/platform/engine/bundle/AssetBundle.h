#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/ContentSource.h"

namespace mirewind::engine {

class Runtime;
class TypeInfo;

// What one entry of a bundle's index is.
struct BundleEntry {
    std::string name;
    // "scene", "template", "bytes" (raw data read with ReadBytes), or an asset's registered
    // type name ("AudioClip", "BundleCatalogue").
    std::string kind;
};

// How much a bundle may hold. An archive can claim any size for an entry and inflate to far
// more than it claims, so every entry is read against both its claim and these bounds.
struct BundleLimits {
    uint64_t maxEntryBytes = 256ull * 1024 * 1024;
    uint64_t maxIndexBytes = 16ull * 1024 * 1024;
    uint64_t maxEntries = 10000;
};

// A content bundle: a zip archive with an index of its assets and scenes and their kinds.
// Assets load by name and kind; the scenes in it load through the run's scene loader (the
// bundle is a content source while it is loaded). Entries are read with bounded sizes; an
// entry with an absolute path or ".." is refused, so nothing in a bundle names a path.
//
// The index is the archive's entry "index.json": a list of {"name", "kind", "path"}, one for
// each scene, template, asset or block of bytes, where "path" is the archive entry holding it.
// Scenes and templates are the same JSON as in the content folder; an asset entry holds one
// asset object as an asset file does ({"type", "name", fields...}).
class AssetBundle {
  public:
    static constexpr std::string_view kIndexPath = "index.json";

    // nullptr with `error` set to "NAME is not a valid asset bundle." when the bytes are not
    // such an archive or its index is missing or damaged.
    static std::shared_ptr<AssetBundle> FromMemory(std::string name, std::string bytes,
                                                   std::string* error,
                                                   const BundleLimits& limits = {});
    static std::shared_ptr<AssetBundle> FromFile(std::string name,
                                                 const std::filesystem::path& file,
                                                 std::string* error,
                                                 const BundleLimits& limits = {});
    static std::string InvalidText(std::string_view name);

    virtual ~AssetBundle() = default;

    virtual const std::string& Name() const = 0;
    virtual const std::vector<BundleEntry>& Entries() const = 0;
    virtual bool Contains(std::string_view name, std::string_view kind) const = 0;
    // The asset of that name and kind (built once, shared after); nullptr when there is none.
    virtual std::shared_ptr<Asset> LoadAsset(std::string_view name, const TypeInfo& kind) = 0;
    template <typename T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::static_pointer_cast<T>(LoadAsset(name, T::StaticType()));
    }
    // The bytes of a "bytes" entry; nothing when there is none or it cannot be read.
    virtual std::optional<std::string> ReadBytes(std::string_view) { return std::nullopt; }
    // The scenes it holds.
    virtual std::vector<std::string> SceneNames() const = 0;
    // Makes its scenes, templates and assets readable by the scene loader of `runtime`.
    virtual void Mount(Runtime& runtime) = 0;
    // Leaves the loader; with `unloadAllLoadedObjects` the assets built from it are dropped too.
    virtual void Unload(bool unloadAllLoadedObjects) = 0;
};

}  // namespace mirewind::engine
