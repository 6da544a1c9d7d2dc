/*
 * Holds one JSON object of settings and answers typed lookups by dotted key. The typed getters go
 * through Find and fall back to the caller's default when the value is absent or of another kind,
 * so a wrong type in the file is not an error. Load and FromJson replace the whole object, while
 * Set changes a single path in memory and writes nothing to disk. Folder builds on GetString and
 * DataHome to turn a key into a directory path.
 */
#include "platform/engine/Settings.h"

#include <cstdlib>
#include <string>

#include "platform/engine/FileText.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Log.h"

namespace mirewind::engine {

namespace {
// A settings file is a few kilobytes.
constexpr size_t kMaxSettingsBytes = 1u << 20;

// Splits "a.b.c" and walks the objects; nullptr when any step is missing.
template <typename J>
J* Walk(J& root, std::string_view key) {
    // An empty key answers the root itself. Only objects are entered, so "a.0" does not reach into
    // an array, and a member whose own name holds a dot cannot be found.
    J* node = &root;
    while (!key.empty()) {
        size_t dot = key.find('.');
        std::string part(key.substr(0, dot));
        if (!node->is_object())
            return nullptr;
        auto it = node->find(part);
        if (it == node->end())
            return nullptr;
        node = &*it;
        key = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
    }
    return node;
}
}  // namespace

// Anything but an object is dropped and leaves the settings empty, which keeps root_ an object.
Settings Settings::FromJson(nlohmann::json root) {
    Settings s;
    if (root.is_object())
        s.root_ = std::move(root);
    return s;
}

bool Settings::Load(const std::filesystem::path& file) {
    // Remembered before the read, so File() names the path even when loading fails. root_ is
    // assigned only after a successful parse; a failure keeps what it held.
    file_ = file;
    auto read = FileText::Read(file, kMaxSettingsBytes);
    if (!read.text) {
        Log::Error("settings: cannot read {} ({}); using the defaults", file.string(),
                   read.missing ? "no such file" : read.error);
        return false;
    }
    auto parsed = ParseJsonText(*read.text);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::Error("settings: {} is not a JSON object; using the defaults", file.string());
        return false;
    }
    root_ = std::move(parsed);
    return true;
}

// The pointer leads into root_, so it must not be kept across a Set or Load.
const nlohmann::json* Settings::Find(std::string_view key) const {
    return Walk(root_, key);
}

// A member that is present but null counts as present here, though the typed getters answer their
// fallback for it.
bool Settings::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    const auto* j = Find(key);
    if (j && j->is_string())
        return j->get<std::string>();
    return std::string(fallback);
}

int Settings::GetInt(std::string_view key, int fallback) const {
    const auto* j = Find(key);
    // A number written as 3.0 is a float in JSON terms and gives the fallback; GetFloat takes both
    // 3 and 3.0.
    if (j && j->is_number_integer())
        return j->get<int>();
    return fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) const {
    const auto* j = Find(key);
    if (j && j->is_number())
        return j->get<float>();
    return fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    const auto* j = Find(key);
    if (j && j->is_boolean())
        return j->get<bool>();
    return fallback;
}

std::vector<std::string> Settings::GetStrings(std::string_view key) const {
    std::vector<std::string> out;
    const auto* j = Find(key);
    if (!j || !j->is_array())
        return out;
    // Elements that are not strings are skipped: ["a", 1, "b"] gives a and b.
    for (const auto& e : *j)
        if (e.is_string())
            out.push_back(e.get<std::string>());
    return out;
}

// Missing steps are created, and a step that is not an object is replaced by one, losing its old
// value: setting "a.b" to 1 over {"a": 5} leaves {"a": {"b": 1}}.
void Settings::Set(std::string_view key, nlohmann::json value) {
    nlohmann::json* node = &root_;
    while (true) {
        size_t dot = key.find('.');
        std::string part(key.substr(0, dot));
        if (!node->is_object())
            *node = nlohmann::json::object();
        if (dot == std::string_view::npos) {
            (*node)[part] = std::move(value);
            return;
        }
        node = &(*node)[part];
        key = key.substr(dot + 1);
    }
}

std::filesystem::path Settings::DataHome() {
    // A variable that is set but empty counts as unset. The temporary folder is the last resort
    // when neither variable helps.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "mirewind";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "mirewind";
    return std::filesystem::temp_directory_path() / "mirewind";
}

// Looks at the text alone and does not touch the disk. A path of exactly 4096 bytes still passes.
std::string Settings::UnusablePath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return "it holds a NUL byte";
    if (path.size() > kMaxPathLength)
        return "it is " + std::to_string(path.size()) + " bytes long, more than " +
               std::to_string(kMaxPathLength);
    return {};
}

std::filesystem::path Settings::Folder(std::string_view key, std::string_view leaf) const {
    std::string value = GetString(key);
    // A value that is missing, empty or not a string arrives here as "", and all three mean the
    // default folder.
    if (value.empty())
        return DataHome() / leaf;
    if (std::string why = UnusablePath(value); !why.empty()) {
        std::filesystem::path fallback = DataHome() / leaf;
        Log::Error("settings: {} is refused ({}); using {}", key, why, fallback.string());
        return fallback;
    }
    return value;
}

}  // namespace mirewind::engine
