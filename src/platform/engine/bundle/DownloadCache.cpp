/*
 * Keeps downloaded bytes as files in one folder, with an index file that records each entry's key,
 * size, hash and last use. entries_ is the working copy of the index and used_ the sum of its
 * sizes, so a step that adds or removes an entry must change both. Put evicts the least recently
 * used entries to make room, then writes the data file and the index. dirty_ means memory is ahead
 * of the index file; Flush, the last IndexHold to end or the destructor catches up. At start
 * ReadIndex keeps the entries whose files match and deletes the leftovers.
 */
#include "platform/engine/bundle/DownloadCache.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "platform/engine/JsonText.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/Sha256.h"

namespace mirewind::engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// An index with another number here is rejected by IndexProblem, and its entries are lost with it.
constexpr int kIndexFormat = 1;
constexpr std::string_view kPartSuffix = ".part";
// Far beyond what the entries of a full cache take; a larger file is not one we wrote.
constexpr std::uintmax_t kMaxIndexBytes = 16u * 1024 * 1024;
// These two prefixes mark keys of the present form; CurrentKey tries to rewrite a key that has
// neither.
constexpr std::string_view kPathKey = "path:";
constexpr std::string_view kBundleKey = "bundle:";

// The URL from its path on: the scheme, credentials, host and port say where a file was
// fetched from, not what it is.
std::string_view UrlPath(std::string_view url) {
    // A URL without a scheme comes back whole, and one with a scheme but no path gives "/". A
    // query stays part of the result.
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return url;
    const auto path = url.find_first_of("/?#", scheme + 3);
    return path == std::string_view::npos ? std::string_view("/") : url.substr(path);
}

// Also tells the cache's data files from others in the folder, since FileNameFor makes names of
// this shape.
bool IsHashName(std::string_view name) {
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Lower case, or empty when `hex` is not a SHA-256 written in hexadecimal.
std::string NormalHash(std::string_view hex) {
    std::string out(hex);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return IsHashName(out) ? out : std::string();
}

// What makes `root` unusable as an index; "" when its shape is sound.
std::string IndexProblem(const json& root) {
    // The types are checked here so that the get calls in ReadIndex cannot throw. A negative or
    // fractional size or counter is not an unsigned number and fails.
    if (root.is_discarded() || !root.is_object())
        return "not a JSON object";
    if (root.value("format", json()) != kIndexFormat)
        return "unknown format";
    if (!root.contains("entries") || !root["entries"].is_array())
        return "no entry list";
    if (!root.contains("clock") || !root["clock"].is_number_unsigned())
        return "no use counter";
    auto is = [](const json& e, const char* field, json::value_t type) {
        return e.contains(field) && e[field].type() == type;
    };
    for (const json& e : root["entries"])
        if (!e.is_object() || !is(e, "key", json::value_t::string) ||
            !is(e, "file", json::value_t::string) ||
            !is(e, "size", json::value_t::number_unsigned) ||
            !is(e, "sha256", json::value_t::string) ||
            !is(e, "lastUse", json::value_t::number_unsigned))
            return "an entry is malformed";
    return {};
}

std::string FileNameFor(std::string_view key) {
    // Hashing gives a name of fixed length with no slash or newline, whatever the key holds, and
    // the same key gets the same file again.
    return Sha256::Hex(key);
}

std::string SystemError(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

// The process that is writing the partial file `name` ("TARGET.PID.N.part"), or 0 when the
// name does not say (one of an older run, "TARGET.part").
pid_t WriterOf(std::string_view name) {
    // The caller must have checked that the name ends in the suffix. "TARGET.412.7.part" loses
    // ".part", then ".7", and the digits after the last remaining dot give 412.
    name.remove_suffix(kPartSuffix.size());
    const auto count = name.rfind('.');
    if (count == std::string_view::npos)
        return 0;
    name = name.substr(0, count);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return 0;
    const std::string_view digits = name.substr(dot + 1);
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The digits must be used up to the end and give a number above zero, so a name of another
    // shape counts as having no known writer.
    return ec == std::errc() && end == digits.data() + digits.size() && pid > 0 ? pid : 0;
}

// Whether the writer of a partial file may still be at it: a process of that id lives, and it
// is not this one (whose own leftovers are from a cache made earlier in the run).
bool WriterMayBeAlive(pid_t pid) {
    // Signal 0 only tests that the process exists; EPERM means that it does, but that this process
    // may not signal it.
    return pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Writes `bytes` to `target` through a temporary file beside it, flushed before the rename so
// that the name never stands for a partial file. The temporary file is named for this process
// and this write, so two writers of one target (two processes sharing the folder, or two writes
// at once) never write into each other's file.
bool WriteAtomically(const fs::path& target, std::string_view bytes, std::string* error) {
    static std::atomic<std::uint64_t> writes{0};
    fs::path part = target;
    part += "." + std::to_string(::getpid()) + "." + std::to_string(++writes) +
            std::string(kPartSuffix);
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = SystemError("cannot write " + part.string(), errno);
        return false;
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    // write may take only part of the data, so the loop goes on from where it stopped. A call
    // interrupted by a signal is repeated, and a result of 0 is reported as a full disk.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = SystemError("cannot write " + part.string(), n < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(part.c_str());
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        *error = SystemError("cannot flush " + part.string(), errno);
        ::close(fd);
        ::unlink(part.c_str());
        return false;
    }
    ::close(fd);
    // Both names are in one folder, so the rename replaces an old target in one step and a reader
    // finds either the old file or the new one.
    if (::rename(part.c_str(), target.c_str()) != 0) {
        *error = SystemError("cannot place " + target.string(), errno);
        ::unlink(part.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is flushed too.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or flushed is not reported, as the file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

DownloadCache::DownloadCache(Runtime& runtime)
    : DownloadCache(runtime.GetSettings().Folder("cache.folder", "cache")) {}

DownloadCache::DownloadCache(fs::path folder, std::uint64_t limit)
    : folder_(std::move(folder)), limit_(limit) {
    ReadIndex();
    ready_ = true;
}

DownloadCache::~DownloadCache() {
    // Find only marks its new use times as unwritten, so they may have to wait until here to reach
    // the disk.
    if (dirty_)
        Flush();
}

// Path "/a/b?x" and version 3 give "path:/a/b?x", a newline and "version:3". The host is left out,
// so the same path on another host shares the entry.
std::string DownloadCache::KeyForVersion(std::string_view url, std::uint32_t version) {
    return std::string(kPathKey) + std::string(UrlPath(url)) +
           "\nversion:" + std::to_string(version);
}

// Upper-case and lower-case spellings of one hash give one key; text that is not a SHA-256 is kept
// as given.
std::string DownloadCache::KeyForHash(std::string_view bundleName, std::string_view sha256Hex) {
    std::string hash = NormalHash(sha256Hex);
    return std::string(kBundleKey) + std::string(bundleName) +
           "\nsha256:" + (hash.empty() ? std::string(sha256Hex) : hash);
}

// A key without a prefix is read as a URL, a newline and then a hash or a version. A URL whose
// path ends in "/iOS/level1", with "sha256:H", becomes "bundle:level1" with the same hash. A key
// that does not fit comes back unchanged.
std::string DownloadCache::CurrentKey(std::string_view key) {
    const auto newline = key.rfind('\n');
    if (newline == std::string_view::npos || key.starts_with(kPathKey) ||
        key.starts_with(kBundleKey))
        return std::string(key);
    const std::string_view url = key.substr(0, newline);
    const std::string_view what = key.substr(newline + 1);
    if (what.starts_with("sha256:")) {
        std::string_view path = UrlPath(url);
        path = path.substr(0, path.find_first_of("?#"));
        // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as
        // the name.
        return KeyForHash(path.substr(path.rfind('/') + 1), what.substr(7));
    }
    std::uint32_t version = 0;
    if (what.starts_with("version:")) {
        const std::string_view digits = what.substr(8);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
        // Trailing characters, or a number beyond 32 bits, leave the key as it is.
        if (ec == std::errc() && end == digits.data() + digits.size())
            return KeyForVersion(url, version);
    }
    return std::string(key);
}

void DownloadCache::ReadIndex() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        Log::Error("download cache: cannot create {}: {}", folder_.string(), ec.message());
        return;
    }
    fs::path indexFile = folder_ / kIndexName;
    if (!fs::exists(indexFile, ec)) {
        // Without an index nothing says what the data files hold, so they are deleted.
        RemoveStrayFiles(false);
        return;
    }

    std::string problem;
    json root;
    auto indexSize = fs::file_size(indexFile, ec);
    if (ec || indexSize > kMaxIndexBytes) {
        problem = "unreadable, or too large to be an index";
    } else {
        std::ifstream in(indexFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        root = ParseJsonText(text.str(), &problem);
    }
    if (problem.empty())
        problem = IndexProblem(root);
    if (!problem.empty()) {
        Log::Error("download cache: the index {} is damaged ({}); the cache starts empty",
                   indexFile.string(), problem);
        // One malformed entry is enough to get here. The data files go as well as the index, since
        // nothing would describe them any more.
        RemoveStrayFiles(false);
        fs::remove(indexFile, ec);
        return;
    }

    clock_ = root["clock"].get<std::uint64_t>();
    for (const json& e : root["entries"]) {
        std::string key = e["key"].get<std::string>();
        Record r;
        r.file = e["file"].get<std::string>();
        r.size = e["size"].get<std::uint64_t>();
        r.sha256 = e["sha256"].get<std::string>();
        r.lastUse = e["lastUse"].get<std::uint64_t>();
        // The file's name is derived here, never taken from the index, so an index edited by
        // hand cannot point outside the folder.
        if (r.file != FileNameFor(key) || NormalHash(r.sha256) != r.sha256 || entries_.count(key)) {
            Log::Warning("download cache: dropped an unusable index entry for {}", key);
            dirty_ = true;
            continue;
        }
        // Start-up compares sizes only; the data files are not read or hashed.
        auto onDisk = fs::file_size(folder_ / r.file, ec);
        if (ec || onDisk != r.size) {
            Log::Warning("download cache: the file of {} is missing or has changed; dropped", key);
            dirty_ = true;
            continue;
        }
        // The counter is lifted to the latest use seen, so the next use is newer than that of the
        // entries read.
        clock_ = std::max(clock_, r.lastUse);
        Adopt(std::move(key), std::move(r));
    }
    // Must follow the loop, since a file is stray only when no adopted entry names it.
    RemoveStrayFiles(true);
    // The limit may be lower than it was when the index was written.
    if (used_ > limit_)
        EvictFor(0, {});
    if (dirty_)
        Flush();
}

// Takes in an entry read from the index, moving it to its present key if it has another. When an
// entry adopted earlier holds that key, the one used later wins, and on a tie the one already
// there.
void DownloadCache::Adopt(std::string key, Record r) {
    std::string current = CurrentKey(key);
    if (current != key) {
        dirty_ = true;
        auto there = entries_.find(current);
        if (there != entries_.end() && there->second.lastUse >= r.lastUse) {
            std::error_code ec;
            fs::remove(folder_ / r.file, ec);
            return;
        }
        const std::string file = FileNameFor(current);
        std::error_code ec;
        // Dropped before the rename: both entries use the same file name, so a Drop afterwards
        // would delete the file just moved in.
        if (there != entries_.end())
            Drop(there);
        fs::rename(folder_ / r.file, folder_ / file, ec);
        if (ec) {
            Log::Warning("download cache: could not keep the entry for {} under its new key ({})",
                         key, ec.message());
            fs::remove(folder_ / r.file, ec);
            return;
        }
        // The name must be the one derived from the key, or the next ReadIndex would refuse the
        // entry.
        r.file = file;
        key = std::move(current);
    }
    used_ += r.size;
    entries_.emplace(std::move(key), std::move(r));
}

void DownloadCache::RemoveStrayFiles(bool keepIndexed) {
    std::set<std::string> indexed;
    if (keepIndexed)
        for (const auto& [key, r] : entries_)
            indexed.insert(r.file);
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A partial file goes only when no other live process is named as its writer. WriterOf
        // comes after the suffix test because it relies on it.
        bool part = name.size() > kPartSuffix.size() && name.ends_with(kPartSuffix) &&
                    !WriterMayBeAlive(WriterOf(name));
        // Only names this cache makes are touched: a folder shared with other files keeps them.
        if (part || (IsHashName(name) && !indexed.count(name))) {
            // A separate error code, so that one file that cannot be removed does not end the
            // walk.
            std::error_code rec;
            fs::remove(it->path(), rec);
        }
    }
}

bool DownloadCache::WriteIndex(std::string* error) {
    json list = json::array();
    for (const auto& [key, r] : entries_)
        list.push_back({{"key", key},
                        {"file", r.file},
                        {"size", r.size},
                        {"sha256", r.sha256},
                        {"lastUse", r.lastUse}});
    json root = {{"format", kIndexFormat}, {"clock", clock_}, {"entries", std::move(list)}};
    if (!WriteAtomically(folder_ / kIndexName, root.dump(), error))
        return false;
    // Reached only once the file is in place, so a failed write leaves dirty_ as it was for a
    // later Flush.
    dirty_ = false;
    unwritten_ = 0;
    return true;
}

DownloadCache::IndexHold::IndexHold(DownloadCache& cache) : cache_(cache), life_(cache.Lifetime()) {
    // Holds can overlap; the count leaves the writing to the last one to end.
    ++cache_.holds_;
}

DownloadCache::IndexHold::~IndexHold() {
    // The cache may have gone first. Its own destructor has then dealt with unwritten changes, and
    // cache_ must not be touched.
    if (life_.expired())
        return;
    if (--cache_.holds_ == 0 && cache_.dirty_)
        cache_.Flush();
}

bool DownloadCache::Flush() {
    std::string error;
    if (!WriteIndex(&error)) {
        Log::Error("download cache: {}", error);
        return false;
    }
    return true;
}

void DownloadCache::SetLimit(std::uint64_t bytes) {
    limit_ = bytes;
    // Raising the limit, or lowering it to no less than is in use, changes nothing on disk.
    if (used_ > limit_) {
        EvictFor(0, {});
        Flush();
    }
}

// Looks only in memory and does not count as a use, unlike Find.
bool DownloadCache::Contains(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

std::optional<DownloadCache::Entry> DownloadCache::Find(std::string_view key,
                                                        std::string_view expectedSha256) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return std::nullopt;
    // A mismatch is answered as a miss, and the entry goes together with its file.
    if (!expectedSha256.empty() && NormalHash(expectedSha256) != it->second.sha256) {
        Log::Warning("download cache: the entry for {} has another hash; dropped", it->first);
        Drop(it);
        Flush();
        return std::nullopt;
    }
    // clock_ counts uses, not time, so a larger value is simply a later use. The index is not
    // written for it, which keeps a hit free of disk writes.
    it->second.lastUse = ++clock_;
    dirty_ = true;
    return Entry{folder_ / it->second.file, it->second.size, it->second.sha256};
}

std::optional<std::string> DownloadCache::Read(std::string_view key,
                                               std::string_view expectedSha256) {
    auto entry = Find(key, expectedSha256);
    if (!entry)
        return std::nullopt;
    std::ifstream in(entry->file, std::ios::binary);
    std::string bytes(entry->size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that is too short fails the read; one that is too long shows at peek, which must meet
    // the end.
    if (!in || in.peek() != std::char_traits<char>::eof()) {
        Log::Warning("download cache: the file of {} cannot be read whole; dropped", key);
        Remove(key);
        return std::nullopt;
    }
    return bytes;
}

bool DownloadCache::Put(std::string_view key, std::string_view bytes,
                        std::string_view expectedSha256, std::string* error) {
    std::string scratch;
    if (!error)
        error = &scratch;
    // Hash and size are checked before eviction starts, so a Put refused for either costs no other
    // entry its place.
    std::string hash = Sha256::Hex(bytes);
    if (!expectedSha256.empty() && NormalHash(expectedSha256) != hash) {
        *error = "hash mismatch: expected " + std::string(expectedSha256) + ", received " + hash;
        return false;
    }
    if (bytes.size() > limit_) {
        *error = "the download cache is full: " + std::to_string(bytes.size()) +
                 " bytes do not fit in its limit of " + std::to_string(limit_) + " bytes";
        return false;
    }
    std::error_code ec;
    // Done on each Put, as the folder may have failed to be made at start or have gone since.
    fs::create_directories(folder_, ec);
    if (ec) {
        *error =
            "cannot create the download cache folder " + folder_.string() + ": " + ec.message();
        return false;
    }

    // Evicted files leave the disk before the new one needs the space. If the process stops here,
    // the index names files that are missing, and the next ReadIndex drops those entries.
    EvictFor(bytes.size(), key);
    std::string file = FileNameFor(key);
    if (!WriteAtomically(folder_ / file, bytes, error)) {
        // A failed write never reaches the entry's name, so an entry already under the key
        // keeps its file; only the evictions need recording.
        if (dirty_)
            Flush();
        return false;
    }

    // Only the old record goes. Its file has the same name as the new one and was replaced by the
    // rename, so calling Drop here would delete the new data.
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        used_ -= it->second.size;
        entries_.erase(it);
    }
    Record r{file, bytes.size(), hash, ++clock_};
    used_ += r.size;
    entries_.emplace(std::string(key), std::move(r));
    ++unwritten_;
    // With 100 entries under a hold, the 12th unwritten store is still put off (96 < 100) and the
    // 13th writes the index (104). With eight entries or fewer each store writes it.
    if (holds_ > 0 && unwritten_ * 8 < entries_.size()) {
        dirty_ = true;
        return true;
    }
    if (!WriteIndex(error)) {
        // An entry the index does not name would be lost at the next start; take it out now.
        Drop(entries_.find(key));
        return false;
    }
    return true;
}

void DownloadCache::EvictFor(std::uint64_t incoming, std::string_view keep) {
    // An entry under the key being stored will give its bytes back, so they are taken off first.
    // With a limit of 100, 90 used, 30 replaced and 50 incoming, the total is 110, so another
    // entry has to go.
    std::uint64_t replaced = 0;
    if (auto it = entries_.find(keep); it != entries_.end())
        replaced = it->second.size;
    while (used_ - replaced + incoming > limit_) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first != keep &&
                (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        // Only the kept entry can be left at this point, and the loop stops instead of dropping
        // it.
        if (oldest == entries_.end())
            break;
        Log::Info("download cache: evicted {}", oldest->first);
        Drop(oldest);
    }
}

// Leaves writing the index to the caller, so a run of evictions can share one write. A failed
// delete is ignored: no entry names the file any more, and RemoveStrayFiles can take it later.
void DownloadCache::Drop(std::map<std::string, Record, std::less<>>::iterator it) {
    std::error_code ec;
    fs::remove(folder_ / it->second.file, ec);
    used_ -= it->second.size;
    entries_.erase(it);
    dirty_ = true;
}

bool DownloadCache::Remove(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return false;
    Drop(it);
    Flush();
    return true;
}

void DownloadCache::Clear() {
    while (!entries_.empty())
        Drop(entries_.begin());
    // Takes the files that no entry named, such as those left by a failed delete or an interrupted
    // write.
    RemoveStrayFiles(false);
    Flush();
}

}  // namespace mirewind::engine
