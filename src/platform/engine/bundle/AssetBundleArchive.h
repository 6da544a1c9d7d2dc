#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/AssetBundle.h"

struct zip;

namespace mirewind::engine {

// The zip archive under a bundle, checked whole when opened: every entry name is a plain
// relative path, no entry claims more than the limit, and the index is sound and names only
// entries that exist. Entries are inflated on demand, never past their claimed size.
class AssetBundleArchive {
  public:
    struct Item {
        BundleEntry entry;
        std::string path;
    };

    // nullptr with `reason` set when the bytes or the file are not a sound bundle.
    static std::shared_ptr<AssetBundleArchive> FromMemory(std::string bytes,
                                                          const BundleLimits& limits,
                                                          std::string* reason);
    static std::shared_ptr<AssetBundleArchive> FromFile(const std::filesystem::path& file,
                                                        const BundleLimits& limits,
                                                        std::string* reason);
    ~AssetBundleArchive();
    AssetBundleArchive(const AssetBundleArchive&) = delete;
    AssetBundleArchive& operator=(const AssetBundleArchive&) = delete;

    // Relative, "/"-separated, every segment a plain name: nothing that could climb out of
    // a folder or name a drive, no backslashes, no control characters.
    static bool IsSafePath(std::string_view path);
    // "scene", "template", "bytes" or a registered, concrete asset type.
    static bool IsKnownKind(std::string_view kind);

    const std::vector<Item>& Items() const { return items_; }
    const std::vector<BundleEntry>& Entries() const { return entries_; }
    const Item* Find(std::string_view name, std::string_view kind) const;
    // The whole entry, checked against the limit and its claimed size.
    std::optional<std::string> Read(const std::string& path, std::string* reason) const;

  private:
    AssetBundleArchive(std::string bytes, const BundleLimits& limits);
    bool Open(struct zip* archive, std::string* reason);
    std::optional<std::string> ReadBounded(const std::string& path, uint64_t limit,
                                           std::string* reason) const;

    std::string bytes_;
    BundleLimits limits_;
    struct zip* zip_ = nullptr;
    std::vector<Item> items_;
    std::vector<BundleEntry> entries_;
};

}  // namespace mirewind::engine
