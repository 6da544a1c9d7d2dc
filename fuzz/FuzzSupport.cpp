/*
 * Gives fuzz targets a process-wide sandbox, in-memory content and the codecs that turn raw input
 * into store entries or zip archives. Setup does its work once, and Scratch, MemoryScratch and
 * RunSettings all reach it, so each can be the first call. Store entries have a binary form, read
 * by DecodeEntries and written by EncodeEntries, while StoreSnapshot, FillStore and SameEntries
 * move them through a real store and compare them. Named texts pass through SplitEntries and
 * JoinEntries, and Pack makes an archive of such a list. A broken property ends in Fail, which
 * aborts the process.
 */
#include "FuzzSupport.h"

#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "BuildPaths.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"

namespace mirewind::fuzz {

namespace fs = std::filesystem;
using engine::ContentKind;

namespace {

fs::path& ScratchSlot() {
    static fs::path folder;
    return folder;
}

fs::path& MemoryScratchSlot() {
    static fs::path folder;
    return folder;
}

// When MemoryScratch fell back to the ordinary folder, both slots name the same path and the
// second removal finds nothing to do.
void RemoveScratch() {
    std::error_code ec;
    for (const fs::path* folder : {&ScratchSlot(), &MemoryScratchSlot()})
        if (!folder->empty())
            fs::remove_all(*folder, ec);
}

// A fresh folder "mirewind-fuzz-XXXXXX" under `base`; empty when it cannot be made.
fs::path MakeFolder(const fs::path& base) {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and afterwards
    // holds the real folder name.
    std::string pattern = (base / "mirewind-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// The enumerator's number is the position in files_, which therefore needs a slot for every kind.
size_t Index(ContentKind kind) {
    return static_cast<size_t>(kind);
}

const char* KindFolder(ContentKind kind) {
    switch (kind) {
        case ContentKind::Scene:
            return "scenes";
        case ContentKind::Template:
            return "templates";
        case ContentKind::Asset:
            return "assets";
    }
    return "";
}

// Lowest byte first: 0x1234 in 2 bytes is written as 0x34, 0x12. Bits above the requested bytes
// are dropped.
void PutLittle(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads without a bounds check, so the caller must know that many bytes remain. Widening to
// uint32_t before the shift keeps a high fourth byte out of a signed int's sign bit.
uint32_t TakeLittle(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

void Setup() {
    static bool done = false;
    if (done)
        return;
    done = true;
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    ScratchSlot() = ec ? fs::path() : MakeFolder(temp);
    if (ScratchSlot().empty())
        Fail("cannot make a scratch folder under the temporary folder");
    // Both slots exist before the handler is registered, so they outlive it at exit.
    MemoryScratchSlot();
    // Exit handlers do not run on abort, so a failed property leaves its scratch folder behind.
    std::atexit(RemoveScratch);
    setenv("XDG_DATA_HOME", ScratchSlot().c_str(), 1);
    // Port 9 (discard) on loopback: a request that gets as far as connecting is refused there.
    for (const char* proxy : {"ALL_PROXY", "all_proxy", "http_proxy", "HTTPS_PROXY", "https_proxy"})
        setenv(proxy, "http://127.0.0.1:9", 1);
    // An inherited exception list would let the hosts it names bypass the proxy set above.
    unsetenv("NO_PROXY");
    unsetenv("no_proxy");
    // Only the exact value "1" keeps console logging; unset, "0" or "true" all turn it off.
    const char* log = std::getenv("MIREWIND_FUZZ_LOG");
    if (!log || std::strcmp(log, "1") != 0)
        engine::Log::SetConsoleEnabled(false);
}

const fs::path& Scratch() {
    Setup();
    return ScratchSlot();
}

// Made on first use, under /dev/shm if that folder exists and can be written. Otherwise this
// returns the same folder as Scratch(), so file names used in the two must not clash.
const fs::path& MemoryScratch() {
    Setup();
    if (MemoryScratchSlot().empty()) {
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec))
            MemoryScratchSlot() = MakeFolder("/dev/shm");
        if (MemoryScratchSlot().empty())
            MemoryScratchSlot() = ScratchSlot();
    }
    return MemoryScratchSlot();
}

void Fail(std::string_view what) {
    // A string_view need not end in NUL, so its length is passed as the precision.
    std::fprintf(stderr, "fuzz: property failed: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::fflush(stderr);
    std::abort();
}

engine::Settings RunSettings() {
    engine::Settings s;
    // One eighth is exact in binary floating point, so repeated steps add up without rounding:
    // eight of them make exactly 1.
    s.Set("run.frameTime", 0.125f);
    s.Set("run.fixedStep", 0.125f);
    // Not a regular file: the store keeps its entries in memory and never touches the disk.
    s.Set("store.path", "/dev/null");
    s.Set("saves.folder", (Scratch() / "saves").string());
    s.Set("cache.folder", (Scratch() / "cache").string());
    return s;
}

// A second Put under the same kind and name replaces the earlier text.
void MemoryContent::Put(ContentKind kind, std::string name, std::string text) {
    files_[Index(kind)][std::move(name)] = std::move(text);
}

std::optional<engine::ContentFile> MemoryContent::Read(ContentKind kind,
                                                       std::string_view name) const {
    const auto& files = files_[Index(kind)];
    // The map's transparent comparator lets a string_view be looked up without building a string.
    auto it = files.find(name);
    if (it == files.end())
        return std::nullopt;
    return engine::ContentFile{std::string("memory:") + KindFolder(kind) + "/" + it->first,
                               it->second};
}

std::vector<std::string> MemoryContent::List(ContentKind kind) const {
    std::vector<std::string> names;
    for (const auto& [name, text] : files_[Index(kind)])
        names.push_back(name);
    return names;
}

const std::map<std::string, std::string, std::less<>>& MemoryContent::Files(
    ContentKind kind) const {
    return files_[Index(kind)];
}

fs::path ContentRoot() {
    if (const char* root = std::getenv("MIREWIND_CONTENT"); root && *root)
        return root;
    return fs::path(MIREWIND_SOURCE_DIR) / "content";
}

// Read from disk on the first call and kept for the whole process. Callers share the one object,
// so a Put on it would show up in later inputs too.
const std::shared_ptr<MemoryContent>& GameContent() {
    static const std::shared_ptr<MemoryContent> content = [] {
        auto made = std::make_shared<MemoryContent>();
        for (ContentKind kind : {ContentKind::Scene, ContentKind::Template, ContentKind::Asset}) {
            std::error_code ec;
            // With an error code, a folder that cannot be opened yields an empty range instead of
            // an exception; only a lack of scenes is treated as fatal below.
            for (const auto& entry : fs::directory_iterator(ContentRoot() / KindFolder(kind), ec)) {
                if (entry.path().extension() != ".json")
                    continue;
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                // The stem is the content name: "Dock.json" is stored as "Dock".
                made->Put(kind, entry.path().stem().string(), text.str());
            }
        }
        if (made->Files(ContentKind::Scene).empty())
            Fail("no scenes in the content folder " + ContentRoot().string());
        return made;
    }();
    return content;
}

// A record is a kind byte, a key length byte, the key, then the value: 4 bytes for an int or
// float, 1 for a bool, a 2-byte length and text for a string. Thus 00 01 61 05 00 00 00 is key "a"
// with int 5. A record cut short ends the decoding, and the entries before it are kept.
StoreEntries DecodeEntries(const uint8_t* data, size_t size) {
    StoreEntries entries;
    size_t at = 0;
    // Each advance of `at` follows a check against left(), so the subtraction cannot wrap.
    auto left = [&] { return size - at; };
    while (left() >= 2) {
        // The remainder makes every byte a valid kind; 7, for instance, means 3, a string.
        uint8_t kind = data[at] % 4;
        size_t keyLength = data[at + 1];
        at += 2;
        if (left() < keyLength)
            break;
        std::string key(reinterpret_cast<const char*>(data + at), keyLength);
        at += keyLength;
        if (kind == 0 || kind == 1) {
            if (left() < 4)
                break;
            uint32_t bits = TakeLittle(data + at, 4);
            at += 4;
            if (kind == 0)
                entries.emplace_back(std::move(key), static_cast<int32_t>(bits));
            else
                entries.emplace_back(std::move(key), std::bit_cast<float>(bits));
        } else if (kind == 2) {
            if (left() < 1)
                break;
            entries.emplace_back(std::move(key), (data[at] & 1) != 0);
            at += 1;
        } else {
            if (left() < 2)
                break;
            size_t length = TakeLittle(data + at, 2);
            at += 2;
            if (left() < length)
                break;
            entries.emplace_back(std::move(key),
                                 std::string(reinterpret_cast<const char*>(data + at), length));
            at += length;
        }
    }
    return entries;
}

std::string EncodeEntries(const StoreEntries& entries) {
    std::string out;
    for (const auto& [key, value] : entries) {
        // The variant's index serves as the kind byte, so its alternatives must stay in the order
        // int32_t, float, bool, string that DecodeEntries expects.
        out.push_back(static_cast<char>(value.index()));
        // The length byte and the append below cut at the same 255 bytes; a longer key is
        // shortened and does not come back whole.
        out.push_back(static_cast<char>(std::min<size_t>(key.size(), 255)));
        out.append(key, 0, 255);
        if (const auto* i = std::get_if<int32_t>(&value)) {
            PutLittle(out, static_cast<uint32_t>(*i), 4);
        } else if (const auto* f = std::get_if<float>(&value)) {
            PutLittle(out, std::bit_cast<uint32_t>(*f), 4);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            out.push_back(*b ? 1 : 0);
        } else {
            const auto& s = std::get<std::string>(value);
            size_t length = std::min<size_t>(s.size(), 0xffff);
            PutLittle(out, static_cast<uint32_t>(length), 2);
            out.append(s, 0, length);
        }
    }
    return out;
}

// Entries follow the order of Keys(), which matters because SameEntries compares by position.
StoreEntries StoreSnapshot(const engine::PrefsStore& store) {
    using Kind = engine::PrefsStore::Kind;
    StoreEntries entries;
    for (const auto& key : store.Keys()) {
        switch (store.KindOf(key)) {
            case Kind::Int:
                entries.emplace_back(key, store.GetInt(key));
                break;
            case Kind::Float:
                entries.emplace_back(key, store.GetFloat(key));
                break;
            case Kind::Bool:
                entries.emplace_back(key, store.GetBool(key));
                break;
            case Kind::String:
                entries.emplace_back(key, store.GetString(key));
                break;
            case Kind::None:
                break;
        }
    }
    return entries;
}

bool SameEntries(const StoreEntries& a, const StoreEntries& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Matching indexes are established first, so the std::get<float> below cannot throw.
        if (a[i].first != b[i].first || a[i].second.index() != b[i].second.index())
            return false;
        if (const auto* f = std::get_if<float>(&a[i].second)) {
            float g = std::get<float>(b[i].second);
            // Comparing bits lets a NaN equal itself and tells 0.0 from -0.0, which == would get
            // the other way round.
            if (std::memcmp(f, &g, sizeof g) != 0)
                return false;
        } else if (a[i].second != b[i].second) {
            return false;
        }
    }
    return true;
}

// Clears the store first so that old entries do not mix in. Nothing is saved here; that is left to
// the caller.
void FillStore(engine::PrefsStore& store, const StoreEntries& entries) {
    store.DeleteAll();
    for (const auto& [key, value] : entries) {
        if (const auto* i = std::get_if<int32_t>(&value))
            store.SetInt(key, *i);
        else if (const auto* f = std::get_if<float>(&value))
            store.SetFloat(key, *f);
        else if (const auto* b = std::get_if<bool>(&value))
            store.SetBool(key, *b);
        else
            store.SetString(key, std::get<std::string>(value));
    }
}

// "a\n1", NUL, "b" gives {"a", "1"} and {"b", ""}. Only the first newline splits, so data may
// contain more, and a NUL at the very end adds no extra entry.
std::vector<std::pair<std::string, std::string>> SplitEntries(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> entries;
    while (!text.empty()) {
        size_t end = text.find('\0');
        std::string_view entry = text.substr(0, end);
        size_t newline = entry.find('\n');
        if (newline == std::string_view::npos)
            entries.emplace_back(std::string(entry), std::string());
        else
            entries.emplace_back(std::string(entry.substr(0, newline)),
                                 std::string(entry.substr(newline + 1)));
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // never end.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return entries;
}

// Reverses SplitEntries as long as no name holds a newline and neither part holds a NUL.
std::string JoinEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out.push_back('\0');
        out += entries[i].first;
        out.push_back('\n');
        out += entries[i].second;
    }
    return out;
}

std::string Pack(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        if (target)
            zip_source_free(target);
        zip_error_fini(&error);
        return {};
    }
    // zip_close gives up the archive's reference to the target; this extra one keeps the buffer
    // alive to be read back.
    zip_source_keep(target);
    for (const auto& [name, data] : entries) {
        // The final 0 leaves ownership of the data with `entries`, and libzip reads it only at
        // zip_close, so the list must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (!source)
            continue;
        // Without the overwrite flag a repeated name is refused, so the first entry of that name
        // wins. On success the archive owns the source; on failure it must be freed here.
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        // Stored entries keep their bytes uncompressed in the archive.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    std::string bytes;
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded; the result
        // is then empty.
        zip_discard(archive);
    } else if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        zip_int64_t length = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        if (length > 0) {
            bytes.resize(static_cast<size_t>(length));
            zip_int64_t got = zip_source_read(target, bytes.data(), bytes.size());
            // Trims to what was really read; an error, reported as -1, gives an empty string.
            bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace mirewind::fuzz
