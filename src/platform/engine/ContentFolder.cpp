/*
 * Reads JSON content files from a folder on disk, one subfolder for each kind. A name has to pass
 * IsPlainName before a path is built from it, and a refused name is logged through QuotedName. The
 * file's text is returned unparsed, together with its path as the label.
 */
#include "platform/engine/ContentSource.h"

#include <algorithm>

#include "platform/engine/FileText.h"
#include "platform/engine/Log.h"

namespace mirewind::engine {

namespace {
// Scene data runs to a few hundred kilobytes; far more is no scene.
constexpr size_t kMaxContentBytes = 32u << 20;
}  // namespace

bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return false;
    if (name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
        // be negative and count as control characters.
        return c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::string QuotedName(std::string_view name) {
    constexpr size_t kShown = 64;
    std::string out = "\"";
    for (char c : name.substr(0, kShown)) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += fmt::format("\\u{:04x}", byte);
        } else {
            out += c;
        }
    }
    out += '"';
    if (name.size() > kShown)
        out += fmt::format(" (cut from {} characters)", name.size());
    return out;
}

std::filesystem::path ContentFolder::Folder(ContentKind kind) const {
    switch (kind) {
        case ContentKind::Scene:
            return root_ / "scenes";
        case ContentKind::Template:
            return root_ / "templates";
        case ContentKind::Asset:
            return root_ / "assets";
    }
    return root_;
}

std::optional<ContentFile> ContentFolder::Read(ContentKind kind, std::string_view name) const {
    if (!IsPlainName(name)) {
        Log::Error("content: refused the name {}", QuotedName(name));
        return std::nullopt;
    }
    auto path = Folder(kind) / (std::string(name) + ".json");
    auto file = FileText::Read(path, kMaxContentBytes);
    if (!file.text) {
        // A missing file is a quiet empty answer, left to the caller; other failures, such as a
        // file over the size limit, are logged here.
        if (!file.missing)
            Log::Error("content: {} is refused ({})", path.string(), file.error);
        return std::nullopt;
    }
    return ContentFile{path.string(), std::move(*file.text)};
}

std::vector<std::string> ContentFolder::List(ContentKind kind) const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(Folder(kind), ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified; sorting makes the list the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mirewind::engine
