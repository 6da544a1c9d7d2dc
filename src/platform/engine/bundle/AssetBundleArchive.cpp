/*
 * Opens a zip held in memory or on disk, checks its directory and JSON index, and then inflates
 * single entries on request. Both factories end in Open, which must succeed before a caller gets
 * the object; it fills two lists in index order, one with archive paths and one without. Lookups
 * go through those lists, and reads go back to the open zip handle, which lives as long as the
 * object. Failures come back as an empty result plus a text in `reason`.
 */
#include "platform/engine/bundle/AssetBundleArchive.h"

#include <zip.h>

#include <nlohmann/json.hpp>

#include <set>
#include <utility>

#include "platform/engine/Asset.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

namespace {

constexpr size_t kMaxPathLength = 512;
// The output grows by at most this much per read, so it follows the data that really arrives and
// not the size an entry claims.
constexpr uint64_t kReadChunk = 64 * 1024;

// Names out of an archive are shown escaped: they may hold anything, NUL and control
// characters included.
std::string Quote(std::string_view text) {
    // The replace handler matters: by default dump throws on invalid UTF-8, and an archive name
    // may hold such bytes.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Uses up the error: the text is copied first because zip_error_fini may free the string behind
// it.
std::string ZipErrorText(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

}  // namespace

AssetBundleArchive::AssetBundleArchive(std::string bytes, const BundleLimits& limits)
    : bytes_(std::move(bytes)), limits_(limits) {}

// Runs before the members are destroyed, so bytes_ is still there while the handle reading from it
// is closed. Discarding closes the archive without writing anything.
AssetBundleArchive::~AssetBundleArchive() {
    if (zip_)
        zip_discard(zip_);
}

std::shared_ptr<AssetBundleArchive> AssetBundleArchive::FromMemory(std::string bytes,
                                                                   const BundleLimits& limits,
                                                                   std::string* reason) {
    // The bytes move into the object before the source is created, since the source keeps a
    // pointer into bytes_. The 0 passed below tells libzip not to free that buffer.
    std::shared_ptr<AssetBundleArchive> archive(new AssetBundleArchive(std::move(bytes), limits));
    zip_error_t error;
    zip_error_init(&error);
    // The archive reads straight out of the bytes it keeps; nothing is copied.
    zip_source_t* source =
        zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &error);
    if (!source) {
        *reason = ZipErrorText(&error);
        return nullptr;
    }
    zip_t* opened = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!opened) {
        // Only a successful open takes over the source; after a failure it still has to be freed
        // here.
        zip_source_free(source);
        *reason = "not a zip archive (" + ZipErrorText(&error) + ")";
        return nullptr;
    }
    zip_error_fini(&error);
    // From here Open owns the handle, so returning early drops `archive` and its destructor closes
    // the zip.
    if (!archive->Open(opened, reason))
        return nullptr;
    return archive;
}

std::shared_ptr<AssetBundleArchive> AssetBundleArchive::FromFile(const std::filesystem::path& file,
                                                                 const BundleLimits& limits,
                                                                 std::string* reason) {
    std::shared_ptr<AssetBundleArchive> archive(new AssetBundleArchive({}, limits));
    // A FIFO or a device is no archive, and reading one may not end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        *reason = "not a regular file";
        return nullptr;
    }
    int code = 0;
    // Read in place: only the directory and the index are read now, entries when asked for.
    zip_t* opened = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!opened) {
        // zip_open reports a bare code, so an error object is built from it to get the same kind
        // of text as the in-memory route.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        *reason = "not a zip archive (" + ZipErrorText(&error) + ")";
        return nullptr;
    }
    if (!archive->Open(opened, reason))
        return nullptr;
    return archive;
}

bool AssetBundleArchive::IsSafePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength || path.front() == '/')
        return false;
    size_t start = 0;
    // The bound is <= so that a trailing slash is still examined: for "a/", start becomes 2, equal
    // to the size, and the empty last segment is refused. "a/b" checks "a", then "b", and stops
    // there.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        auto segment =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        // IsPlainName refuses "", ".", "..", separators, NUL and control characters; a colon
        // would name a drive or a stream elsewhere.
        if (!IsPlainName(segment) || segment.find(':') != std::string_view::npos)
            return false;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// Asset types are looked up in the registry while the bundle is being opened, so a type has to be
// registered before any bundle that lists it.
bool AssetBundleArchive::IsKnownKind(std::string_view kind) {
    if (kind == "scene" || kind == "template" || kind == "bytes")
        return true;
    const TypeInfo* type = Registry::Instance().Find(kind);
    return type && type->IsA(Asset::StaticType()) && !type->IsAbstract();
}

bool AssetBundleArchive::Open(zip_t* archive, std::string* reason) {
    // Stored first so that the destructor closes the handle on every failing return below.
    zip_ = archive;
    zip_int64_t count = zip_get_num_entries(zip_, 0);
    if (count < 0 || static_cast<uint64_t>(count) > limits_.maxEntries) {
        *reason = "holds " + std::to_string(count) + " entries, more than " +
                  std::to_string(limits_.maxEntries);
        return false;
    }
    // Covers every entry in the archive, including those the index never mentions. One bad name or
    // oversized claim refuses the whole bundle.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
            *reason = "entry " + std::to_string(i) + " cannot be read";
            return false;
        }
        std::string name = stat.name;
        if (!IsSafePath(name)) {
            *reason = "refused the entry path " + Quote(name);
            return false;
        }
        if (stat.size > limits_.maxEntryBytes) {
            *reason = "entry " + Quote(name) + " claims " + std::to_string(stat.size) +
                      " bytes, more than " + std::to_string(limits_.maxEntryBytes);
            return false;
        }
    }
    std::string indexPath(AssetBundle::kIndexPath);
    if (zip_name_locate(zip_, indexPath.c_str(), 0) < 0) {
        *reason = "no index";
        return false;
    }
    std::string why;
    // The index is held to its own limit, on top of the entry limit already applied in the loop
    // above.
    auto text = ReadBounded(indexPath, limits_.maxIndexBytes, &why);
    if (!text) {
        *reason = "index: " + why;
        return false;
    }
    auto index = ParseJsonText(*text, &why);
    if (index.is_discarded() || !index.is_array()) {
        *reason = "index: " + (index.is_discarded() ? why : std::string("not a JSON list"));
        return false;
    }
    // Name and kind together form the key: "Forest" may be both a scene and a template, but not
    // two scenes.
    std::set<std::pair<std::string, std::string>> seen;
    for (size_t i = 0; i < index.size(); ++i) {
        const auto& e = index[i];
        std::string at = "index: /" + std::to_string(i) + ": ";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            !e.contains("kind") || !e["kind"].is_string() || !e.contains("path") ||
            !e["path"].is_string()) {
            *reason = at + "an entry is an object with a \"name\", a \"kind\" and a \"path\"";
            return false;
        }
        Item item{{e["name"].get<std::string>(), e["kind"].get<std::string>()},
                  e["path"].get<std::string>()};
        if (!IsPlainName(item.entry.name)) {
            *reason = at + "refused the name " + Quote(item.entry.name);
            return false;
        }
        if (!IsKnownKind(item.entry.kind)) {
            *reason = at + "unknown kind " + Quote(item.entry.kind);
            return false;
        }
        // The index cannot list itself as content.
        if (!IsSafePath(item.path) || item.path == indexPath) {
            *reason = at + "refused the path " + Quote(item.path);
            return false;
        }
        if (zip_name_locate(zip_, item.path.c_str(), 0) < 0) {
            *reason = at + "no entry \"" + item.path + "\" in the archive";
            return false;
        }
        if (!seen.emplace(item.entry.name, item.entry.kind).second) {
            *reason = at + "\"" + item.entry.name + "\" (" + item.entry.kind + ") is listed twice";
            return false;
        }
        // Copied before the move below empties `item`; both lists keep the same order.
        entries_.push_back(item.entry);
        items_.push_back(std::move(item));
    }
    return true;
}

const AssetBundleArchive::Item* AssetBundleArchive::Find(std::string_view name,
                                                         std::string_view kind) const {
    // At most one item can match, because Open refuses a repeated name and kind.
    for (const auto& item : items_)
        if (item.entry.name == name && item.entry.kind == kind)
            return &item;
    return nullptr;
}

std::optional<std::string> AssetBundleArchive::Read(const std::string& path,
                                                    std::string* reason) const {
    return ReadBounded(path, limits_.maxEntryBytes, reason);
}

std::optional<std::string> AssetBundleArchive::ReadBounded(const std::string& path, uint64_t limit,
                                                           std::string* reason) const {
    zip_int64_t index = zip_name_locate(zip_, path.c_str(), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        *reason = "no entry \"" + path + "\"";
        return std::nullopt;
    }
    // Refused on the claim alone, before anything is inflated.
    if (stat.size > limit) {
        *reason = "entry \"" + path + "\" claims " + std::to_string(stat.size) +
                  " bytes, more than " + std::to_string(limit);
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        *reason = "entry \"" + path + "\": " + zip_strerror(zip_);
        return std::nullopt;
    }
    // Never trust the claim: read one byte past it, so an entry that inflates to more than
    // it says is caught after at most that much, whatever its data would grow to.
    std::string out;
    // For a claim of 100 bytes this asks for 101. A sound entry gives 100 and then 0, which ends
    // the loop; a longer one reaches 101 and fails the size check below. A claim of 0 still reads
    // once and yields an empty string, not a failure.
    uint64_t wanted = stat.size + 1;
    bool failed = false;
    while (out.size() < wanted) {
        uint64_t chunk = std::min<uint64_t>(kReadChunk, wanted - out.size());
        size_t before = out.size();
        out.resize(before + chunk);
        zip_int64_t got = zip_fread(file, out.data() + before, chunk);
        if (got < 0) {
            *reason = "entry \"" + path + "\": " + zip_file_strerror(file);
            failed = true;
            break;
        }
        // Cuts off the part of the chunk that was not filled, so a short read leaves no padding
        // and the next one continues right after the data.
        out.resize(before + static_cast<size_t>(got));
        if (got == 0)
            break;
    }
    // The file is closed after a failed read too, but the first error's text is kept.
    if (zip_fclose(file) != 0 && !failed) {
        *reason = "entry \"" + path + "\" is damaged";
        failed = true;
    }
    if (failed)
        return std::nullopt;
    if (out.size() != stat.size) {
        *reason = "entry \"" + path + "\" holds " + (out.size() > stat.size ? "more" : "fewer") +
                  " bytes than the " + std::to_string(stat.size) + " it claims";
        return std::nullopt;
    }
    return out;
}

}  // namespace mirewind::engine
