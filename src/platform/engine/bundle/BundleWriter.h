#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/bundle/AssetBundle.h"

namespace mirewind::engine {

class Asset;

// Builds a bundle: scenes, templates and assets as JSON (deflated), blocks of bytes stored as
// they are, and the index naming them. Entry paths are made from kinds and names, which must
// be plain names. Every entry carries the same fixed time stamp, so the same content always
// gives the same bytes and the same hash.
class BundleWriter {
  public:
    // Each answers false, with Error() telling why, for a name that is not plain, an asset
    // that is not {"type", "name", ...} of a registered asset type, or a name and kind given
    // twice; nothing is added then.
    bool AddScene(const std::string& name, std::string text);
    bool AddTemplate(const std::string& name, std::string text);
    bool AddAsset(const nlohmann::json& asset);
    bool AddAsset(const Asset& asset);
    bool AddBytes(const std::string& name, std::string bytes);

    const std::vector<BundleEntry>& Entries() const { return entries_; }
    const std::string& Error() const { return error_; }

    // The archive's bytes; nothing, with `error` set, when the archive cannot be made.
    std::optional<std::string> Build(std::string* error = nullptr) const;
    // Writes beside `file` and renames into place, so a reader never sees half a bundle.
    bool Write(const std::filesystem::path& file, std::string* error = nullptr) const;

  private:
    struct Item {
        std::string path;
        std::string data;
        bool compress = true;
    };
    bool Add(BundleEntry entry, std::string path, std::string data, bool compress);

    std::vector<BundleEntry> entries_;
    std::vector<Item> items_;
    std::string error_;
};

}  // namespace mirewind::engine
