/*
 * Collects named entries in memory and turns them into one zip archive with an index as its first
 * entry. The public adders choose a kind and a path inside the archive and hand both to Add, which
 * alone checks names and duplicates. Two parallel lists hold the state: position i in entries_ and
 * in items_ describes the same entry. Build reads both lists without changing them, so it can be
 * run again or after further adds, and Write puts Build's result on disk.
 */
#include "platform/engine/bundle/BundleWriter.h"

#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <system_error>

#include "platform/engine/ContentSource.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Registry.h"
#include "platform/engine/bundle/AssetBundleArchive.h"

namespace mirewind::engine {

namespace {

// 1980-01-01 00:00, the first moment a zip time stamp can hold, in the archive's own form:
// a time given as seconds would be turned into local time and differ between machines.
constexpr zip_uint16_t kDosTime = 0;
// Packed as year since 1980 in the high seven bits, then four bits of month and five of day: (0 <<
// 9) | (1 << 5) | 1 gives 33. Month and day count from 1, so a plain 0 would not be a date.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

// Callers may pass a null `error` when they only need to know that it failed.
void Fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

}  // namespace

// Both lists grow together and only after every check has passed, so a refused entry leaves them
// equally long. The path was built from the name before the check, but it is dropped with the
// refusal.
bool BundleWriter::Add(BundleEntry entry, std::string path, std::string data, bool compress) {
    if (!IsPlainName(entry.name)) {
        error_ = "refused the name \"" + entry.name + "\"";
        return false;
    }
    // Name and kind together must be unique: a scene "town" and a template "town" can stand side
    // by side, since their kinds lead to different folders.
    for (const auto& e : entries_) {
        if (e.name == entry.name && e.kind == entry.kind) {
            error_ = "\"" + entry.name + "\" (" + entry.kind + ") is added twice";
            return false;
        }
    }
    entries_.push_back(std::move(entry));
    items_.push_back({std::move(path), std::move(data), compress});
    return true;
}

bool BundleWriter::AddScene(const std::string& name, std::string text) {
    return Add({name, "scene"}, "scenes/" + name + ".json", std::move(text), true);
}

bool BundleWriter::AddTemplate(const std::string& name, std::string text) {
    return Add({name, "template"}, "templates/" + name + ".json", std::move(text), true);
}

bool BundleWriter::AddAsset(const nlohmann::json& asset) {
    if (!asset.is_object() || !asset.contains("type") || !asset["type"].is_string() ||
        !asset.contains("name") || !asset["name"].is_string()) {
        error_ = "an asset is an object with a \"type\" and a \"name\"";
        return false;
    }
    auto kind = asset["type"].get<std::string>();
    // These three kinds have adders and folders of their own, so an asset object may not claim one
    // of them through its "type".
    if (kind == "scene" || kind == "template" || kind == "bytes" ||
        !AssetBundleArchive::IsKnownKind(kind)) {
        error_ = "unknown asset type \"" + kind + "\"";
        return false;
    }
    auto name = asset["name"].get<std::string>();
    return Add({name, kind}, "assets/" + kind + "/" + name + ".json", asset.dump(2), true);
}

bool BundleWriter::AddAsset(const Asset& asset) {
    // "type" and "name" are set after the fields, so they win over a field of the same name. The
    // JSON overload then applies the same checks as for an asset given as JSON.
    auto j = WriteFields(asset.Type(), asset);
    j["type"] = asset.Type().Name();
    j["name"] = asset.name;
    return AddAsset(j);
}

bool BundleWriter::AddBytes(const std::string& name, std::string bytes) {
    // The name is used without an extension, and `false` stores the block uncompressed.
    return Add({name, "bytes"}, "bytes/" + name, std::move(bytes), false);
}

// Works wholly in memory: the archive is written into a growing buffer source, closed, and then
// read back from that buffer. Each way out has to release the reference to `target` that is still
// held at that point.
std::optional<std::string> BundleWriter::Build(std::string* error) const {
    auto index = nlohmann::json::array();
    for (size_t i = 0; i < entries_.size(); ++i)
        index.push_back(
            {{"name", entries_[i].name}, {"kind", entries_[i].kind}, {"path", items_[i].path}});
    std::string indexText = index.dump(2);

    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zerror);
    if (!target) {
        Fail(error, zip_error_strerror(&zerror));
        zip_error_fini(&zerror);
        return std::nullopt;
    }
    // ZIP_TRUNCATE starts from an empty archive instead of parsing the empty buffer. Only on
    // success does the archive take over `target`; on failure it is still ours to free.
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &zerror);
    if (!archive) {
        Fail(error, zip_error_strerror(&zerror));
        zip_error_fini(&zerror);
        zip_source_free(target);
        return std::nullopt;
    }
    zip_error_fini(&zerror);
    // The buffer outlives the archive: its bytes are read back once the archive is closed.
    zip_source_keep(target);

    auto add = [&](const std::string& path, const std::string& data, bool compress) {
        // The last argument 0 means libzip neither copies nor frees the data, and it reads it only
        // in zip_close. The strings must stay alive and unchanged until then, which holds for
        // indexText and for items_.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (!source)
            return false;
        // A successful call hands `source` to the archive; after a failure it has to be freed
        // here.
        zip_int64_t at = zip_file_add(archive, path.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (at < 0) {
            zip_source_free(source);
            return false;
        }
        auto added = static_cast<zip_uint64_t>(at);
        return zip_set_file_compression(archive, added, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                        compress ? 9 : 0) == 0 &&
               zip_file_set_dostime(archive, added, kDosTime, kDosDate, 0) == 0;
    };
    bool ok = add(std::string(AssetBundle::kIndexPath), indexText, true);
    for (size_t i = 0; ok && i < items_.size(); ++i)
        ok = add(items_[i].path, items_[i].data, items_[i].compress);
    if (!ok) {
        // The text belongs to the archive, so it is copied out before zip_discard destroys it.
        Fail(error, zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(target);
        return std::nullopt;
    }
    // Compression and writing happen in this call, so most data errors show up here. A failed
    // close leaves the archive open, and it must still be discarded.
    if (zip_close(archive) != 0) {
        Fail(error, zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(target);
        return std::nullopt;
    }

    std::string bytes;
    bool read = zip_source_open(target) == 0;
    if (read) {
        // The size comes from the position at the end of the buffer; a negative position is an
        // error and must not reach resize.
        zip_source_seek(target, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        read = size >= 0;
        if (read) {
            bytes.resize(static_cast<size_t>(size));
            read = zip_source_read(target, bytes.data(), bytes.size()) == size;
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    if (!read) {
        Fail(error, "the finished archive could not be read back");
        return std::nullopt;
    }
    return bytes;
}

// The archive is complete in memory before a file is opened, so a failed Build leaves the disk
// untouched.
bool BundleWriter::Write(const std::filesystem::path& file, std::string* error) const {
    auto bytes = Build(error);
    if (!bytes)
        return false;
    auto temp = file;
    // The process id keeps two processes writing the same bundle off each other's temporary file:
    // "town.zip" in process 412 goes through "town.zip.part412". Staying in the same folder lets
    // the rename replace the target in one step.
    temp += ".part" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        // Buffered bytes may fail only when they are flushed, so the stream is closed before its
        // state is tested.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            Fail(error, "cannot write " + temp.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        Fail(error, "cannot write " + file.string());
        return false;
    }
    return true;
}

}  // namespace mirewind::engine
