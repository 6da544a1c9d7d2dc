#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirewind::engine {

// The settings of a build and a run (ad identifiers, bundle hosts, store and save locations,
// device defaults), read from a JSON file. Keys are dotted paths: "store.path".
// A missing or damaged file is reported in the log and leaves the defaults in place.
class Settings {
  public:
    Settings() = default;
    static Settings FromJson(nlohmann::json root);
    // Reads `file`; answers false (after logging) when it cannot be read or parsed.
    bool Load(const std::filesystem::path& file);
    const std::filesystem::path& File() const { return file_; }

    bool Has(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    std::vector<std::string> GetStrings(std::string_view key) const;
    const nlohmann::json* Find(std::string_view key) const;

    void Set(std::string_view key, nlohmann::json value);

    // Folders: the value of the key if set, else `leaf` under the data folder
    // ($XDG_DATA_HOME/mirewind, else ~/.local/share/mirewind). A folder the settings name is
    // the user's own choice and is taken as written, absolute, relative or with ".."; a value
    // that cannot name a folder at all (UnusablePath) is logged and the default is used.
    std::filesystem::path Folder(std::string_view key, std::string_view leaf) const;
    static std::filesystem::path DataHome();

    // Longer than any path the system opens (PATH_MAX).
    static constexpr size_t kMaxPathLength = 4096;
    // Why `path` cannot name a file or folder: a NUL inside (everything after it would be
    // dropped) or more than kMaxPathLength bytes. Empty when it can.
    static std::string UnusablePath(std::string_view path);

  private:
    nlohmann::json root_ = nlohmann::json::object();
    std::filesystem::path file_;
};

}  // namespace mirewind::engine
