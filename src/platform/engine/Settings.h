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
    // ($XDG_DATA_HOME/mirewind, else ~/.local/share/mirewind).
    std::filesystem::path Folder(std::string_view key, std::string_view leaf) const;
    static std::filesystem::path DataHome();

  private:
    nlohmann::json root_ = nlohmann::json::object();
    std::filesystem::path file_;
};

}  // namespace mirewind::engine
