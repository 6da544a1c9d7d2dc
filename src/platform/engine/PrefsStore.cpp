#include "platform/engine/PrefsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/OrderedWriter.h"
#include "platform/engine/Settings.h"
#include "platform/engine/bundle/Sha256.h"

namespace mirewind::engine {

namespace fs = std::filesystem;

namespace {

// Marks the file as ours, so that another program's database is never read as preferences.
constexpr int32_t kApplicationId = 0x4D575046;
// 1: a table row per entry; 2: every entry in one record, rewritten whole by each save; 3: the
// record sealed with its checksum.
constexpr int32_t kRowsLayout = 1;
constexpr int32_t kUnsealedLayout = 2;
constexpr int32_t kSchemaVersion = 3;

// The table `prefs` holds one row, id 1, whose blob `entries` lists every stored entry one after
// another. An entry is four fields, key, kind (the numbers of PrefsStore::Kind), value and
// order, each a tag naming its storage class followed by its bytes. The classes are SQLite's, so
// the rows of the earlier layout carry over exactly as they were stored, unreadable ones too,
// and are read by the same rules. A save of a game's progress then changes a single row and a
// single page, where one row per entry cost a b-tree edit for each.
//
// The record ends in its seal: the tag kSeal and the SHA-256 of the entries before it, in hex.
// SQLite checks the structure of its pages but not what a row holds, so without the seal a
// changed byte in a key, a number or the missions' text would read back as a sound entry.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS prefs(id INTEGER PRIMARY KEY, entries BLOB NOT NULL);"
    "INSERT OR IGNORE INTO prefs VALUES(1, x'{}');"
    "PRAGMA application_id = {};"
    "PRAGMA user_version = {};"
    "COMMIT;";

// A commit appends each page it changed to the log with a 24-byte header. A 4 KB page thus
// always spans two disk blocks, and the disk's sync pays for both; a 2 KB page still holds the
// record of a game's progress and lands inside one block about every other commit. Only a
// file being created takes it: an existing file keeps the size it was made with.
constexpr const char* kPageSize = "PRAGMA page_size = 2048";

// Gathers everything TryOpen needs to tell a new file, one of our two layouts and a foreign
// database apart, in one row and without writing.
constexpr const char* kIdentify =
    "SELECT (SELECT count(*) FROM sqlite_master),"
    " (SELECT application_id FROM pragma_application_id),"
    " (SELECT user_version FROM pragma_user_version)";

// The column order is the field order of an entry in the record: Convert copies columns 0 to 3
// straight into it.
constexpr const char* kSelectRows = "SELECT key, kind, value, ord FROM entries";

enum Tag : uint8_t {
    kNull = 0,
    kInteger = 1,  // zigzag LEB128
    kReal = 2,     // IEEE double, 8 bytes little-endian
    kText = 3,     // LEB128 length, then the bytes
    kBlob = 4,     // as text
    kSingle = 5,   // IEEE single, 4 bytes little-endian
    kSeal = 6,     // the record's checksum, 64 hex digits; last in the record
};

constexpr size_t kSealDigits = 64;

// One decoded field. The tag says which member counts: integer for kInteger, real for kReal and
// kSingle, bytes for kText and kBlob. GetField leaves the other members as they were, and the read
// loops reuse the same StoredEntry, so test the tag before using a value. The bytes point into the
// record and are valid only as long as it is.
struct Field {
    uint8_t tag = kNull;
    int64_t integer = 0;
    double real = 0.0;
    std::string_view bytes;
};

// An entry as found in the record, before its kind and value have been checked against each other;
// ReadAll does that, while KeepStored looks at nothing but the key.
struct StoredEntry {
    Field key;
    Field kind;
    Field value;
    Field order;
    // The entry's bytes as stored, copied unchanged into the next record.
    std::string_view raw;
};

// Writes seven bits per byte, lowest group first, with the top bit set on every byte but the last.
// 300 becomes AC 02: the low seven bits 2C with the top bit added, then 300 >> 7 = 2. Zero still
// takes one byte, and a full 64-bit value takes ten.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Shifts the bytes out lowest first instead of copying memory, so the file reads the same whatever
// the byte order of the machine.
void PutFixed(std::string& out, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(bits >> (8 * i)));
}

// Zigzag folds the sign into the lowest bit, so small negative numbers stay short: 0, -1, 1, -2
// are written as 0, 1, 2, 3. As a plain 64-bit pattern, -1 would take ten bytes.
void PutInteger(std::string& out, int64_t v) {
    out.push_back(static_cast<char>(kInteger));
    PutVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// The length stands before the bytes, so text may hold zero bytes and needs no terminator: "ab" is
// written as 03 02 61 62.
void PutBytes(std::string& out, Tag tag, std::string_view bytes) {
    out.push_back(static_cast<char>(tag));
    PutVarint(out, bytes.size());
    out.append(bytes);
}

// Used for REAL columns taken over from the rows layout; floats set through the store go through
// PutSingle and take four bytes instead of eight.
void PutReal(std::string& out, double v) {
    out.push_back(static_cast<char>(kReal));
    PutFixed(out, std::bit_cast<uint64_t>(v), 8);
}

void PutSingle(std::string& out, float v) {
    out.push_back(static_cast<char>(kSingle));
    PutFixed(out, std::bit_cast<uint32_t>(v), 4);
}

// Appends one complete entry in the field order NextEntry reads. The kind is the variant's index
// plus one, the same rule as in KindOfValue, so the order of the alternatives in Value is part of
// the file format: reordering them would make stored entries read back as another kind.
template <typename V>
void PutEntry(std::string& out, std::string_view key, const V& value, int64_t order) {
    PutBytes(out, kText, key);
    PutInteger(out, static_cast<int64_t>(value.index()) + 1);
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The chosen tag has to be one that ReadAll accepts for the kind written above; a bool
            // goes out as the integer 0 or 1 because there is no tag of its own for it.
            if constexpr (std::is_same_v<T, int32_t>) {
                PutInteger(out, v);
            } else if constexpr (std::is_same_v<T, float>) {
                PutSingle(out, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                PutInteger(out, v ? 1 : 0);
            } else {
                PutBytes(out, kText, v);
            }
        },
        value);
    PutInteger(out, order);
}

// A column of a row of the earlier layout, in the storage class SQLite gives it.
void PutColumn(std::string& out, sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            PutInteger(out, sqlite3_column_int64(statement, column));
            break;
        case SQLITE_FLOAT:
            PutReal(out, sqlite3_column_double(statement, column));
            break;
        case SQLITE_TEXT: {
            // The pointer is fetched before the byte count, the order SQLite asks for, since
            // fetching the text may convert it and change its length.
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            auto bytes = static_cast<size_t>(sqlite3_column_bytes(statement, column));
            PutBytes(out, kText, text ? std::string_view(text, bytes) : std::string_view());
            break;
        }
        case SQLITE_BLOB: {
            // SQLite returns a null pointer for a blob of length zero, which is stored here as a
            // blob with no bytes, not as kNull.
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, column));
            auto bytes = static_cast<size_t>(sqlite3_column_bytes(statement, column));
            PutBytes(out, kBlob, blob ? std::string_view(blob, bytes) : std::string_view());
            break;
        }
        default:
            out.push_back(static_cast<char>(kNull));
            break;
    }
}

// The rows of the earlier layout as one record of entries; `rc` is the last step's answer.
size_t RowsImage(sqlite3_stmt* statement, std::string& image, int& rc) {
    size_t count = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int column = 0; column < 4; ++column)
            PutColumn(image, statement, column);
        ++count;
    }
    return count;
}

// Reverses PutVarint and moves `in` past the bytes it used: AC 02 gives 2C + (2 << 7) = 44 + 256 =
// 300. Fails when the input ends before a byte without the top bit, or when ten bytes have gone by
// without one. After a failure `in` may already have moved, which is why NextEntry works on a
// copy.
bool GetVarint(std::string_view& in, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (in.empty())
            return false;
        auto byte = static_cast<uint8_t>(in.front());
        in.remove_prefix(1);
        v |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

// Checks the length before touching anything, so a short input fails with `in` unmoved.
bool GetFixed(std::string_view& in, int bytes, uint64_t& bits) {
    if (in.size() < static_cast<size_t>(bytes))
        return false;
    bits = 0;
    // The cast to uint8_t comes before the widening; where char is signed, a byte such as 0x80
    // would otherwise spread ones over all higher bits.
    for (int i = 0; i < bytes; ++i)
        bits |= static_cast<uint64_t>(static_cast<uint8_t>(in[static_cast<size_t>(i)])) << (8 * i);
    in.remove_prefix(static_cast<size_t>(bytes));
    return true;
}

// Reads a tag and the bytes belonging to it. An unknown tag is a failure and not a field to skip,
// because nothing tells how many bytes follow it and the start of the next field would be lost.
bool GetField(std::string_view& in, Field& field) {
    if (in.empty())
        return false;
    field.tag = static_cast<uint8_t>(in.front());
    in.remove_prefix(1);
    uint64_t bits = 0;
    switch (field.tag) {
        case kNull:
            return true;
        case kInteger:
            if (!GetVarint(in, bits))
                return false;
            // Undoes the zigzag: the lowest bit selects a mask of all zeros or all ones. 3 gives 1
            // ^ all ones = -2, and 2 gives 1 ^ 0 = 1.
            field.integer = static_cast<int64_t>((bits >> 1) ^ (0 - (bits & 1)));
            return true;
        case kReal:
            if (!GetFixed(in, 8, bits))
                return false;
            field.real = std::bit_cast<double>(bits);
            return true;
        case kSingle:
            if (!GetFixed(in, 4, bits))
                return false;
            // Every float has an exact double, so widening loses nothing and ReadAll can treat
            // both real tags alike.
            field.real = std::bit_cast<float>(static_cast<uint32_t>(bits));
            return true;
        case kText:
        case kBlob:
            // A length running past the end must be caught here, since remove_prefix with more
            // than the view holds is undefined.
            if (!GetVarint(in, bits) || bits > in.size())
                return false;
            field.bytes = in.substr(0, bits);
            in.remove_prefix(bits);
            return true;
        default:
            return false;
    }
}

// Takes the entry at the front of `rest`; false when the record breaks off inside it.
bool NextEntry(std::string_view& rest, StoredEntry& entry) {
    // Works on a copy and moves `rest` only after all four fields were read, so on failure it
    // still marks the start of the bad entry for BrokenRecord.
    std::string_view in = rest;
    if (!GetField(in, entry.key) || !GetField(in, entry.kind) || !GetField(in, entry.value) ||
        !GetField(in, entry.order)) {
        return false;
    }
    // The record keeps no entry lengths; the size follows from what the four reads used up. With
    // 100 bytes left before and 88 after, the entry is the first 12.
    entry.raw = rest.substr(0, rest.size() - in.size());
    rest = in;
    return true;
}

// `rest` starts at the entry that could not be read.
std::string BrokenRecord(std::string_view image, std::string_view rest) {
    // The offset is what has been read so far: with 120 of 500 bytes left, the bad entry starts at
    // byte 380.
    return fmt::format("the record of entries breaks off in the entry at byte {} of {}",
                       image.size() - rest.size(), image.size());
}

void Seal(std::string& image) {
    std::string digest = Sha256::Hex(image);
    image.push_back(static_cast<char>(kSeal));
    image.append(digest);
}

// The entries of a stored record of the file's layout `version`, without the seal; false, with
// `problem`, when a sealed record has no seal or its entries do not match it.
bool Unseal(std::string_view image, int64_t version, std::string_view& entries,
            std::string& problem) {
    entries = image;
    if (version <= kUnsealedLayout)
        return true;
    std::string_view rest = image;
    StoredEntry entry;
    while (!rest.empty() && static_cast<uint8_t>(rest.front()) != kSeal) {
        if (!NextEntry(rest, entry)) {
            problem = BrokenRecord(image, rest);
            return false;
        }
    }
    const size_t at = image.size() - rest.size();
    if (rest.empty()) {
        problem = fmt::format("the record of entries has no checksum ({} bytes)", image.size());
        return false;
    }
    if (rest.size() != 1 + kSealDigits) {
        problem = fmt::format("the record of entries breaks off in its checksum at byte {} of {}",
                              at, image.size());
        return false;
    }
    entries = image.substr(0, at);
    if (Sha256::Hex(entries) != rest.substr(1)) {
        problem = fmt::format(
            "the record of entries does not match its checksum ({} bytes of entries)", at);
        return false;
    }
    return true;
}

std::string HexBytes(std::string_view bytes) {
    std::string hex;
    for (char c : bytes)
        hex += fmt::format("{:02x}", static_cast<uint8_t>(c));
    return hex;
}

// The query of the record, with the layout of the file in the same read.
constexpr const char* kSelectRecord =
    "SELECT entries, (SELECT user_version FROM pragma_user_version) FROM prefs WHERE id = 1";

// A name SQLite reads as a URI that opens the file as immutable: read without locks or the
// log's index, for a file that nothing writes while it is read.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("/-_.~", c))
            uri.push_back(c);
        else
            uri += fmt::format("%{:02X}", byte);
    }
    return uri + "?immutable=1";
}

// The record of the row the statement stands on.
bool StoredImage(sqlite3_stmt* statement, std::string_view& image, std::string& problem) {
    // The column type in the schema does not stop SQLite from holding another class there, so the
    // class of the actual value is tested.
    if (sqlite3_column_type(statement, 0) != SQLITE_BLOB) {
        problem = "the record of entries is not a blob";
        return false;
    }
    // The view points into memory SQLite owns and ends with the next step or reset of the
    // statement. ReadAll and WriteChanges therefore reset select_ only after they have copied what
    // they need.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
    auto size = static_cast<size_t>(sqlite3_column_bytes(statement, 0));
    image = bytes ? std::string_view(bytes, size) : std::string_view();
    return true;
}

// Decides whether a file may be moved aside. Extended result codes keep the primary code in the
// low byte, so 267 & 0xff = 11 still counts as SQLITE_CORRUPT. A busy, full or failing disk is not
// damage, and the file then stays where it is.
bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The words carry their article so that they fit into the warning in Find: "holds an int entry,
// read as a float".
std::string_view KindName(PrefsStore::Kind kind) {
    switch (kind) {
        case PrefsStore::Kind::None:
            return "no";
        case PrefsStore::Kind::Int:
            return "an int";
        case PrefsStore::Kind::Float:
            return "a float";
        case PrefsStore::Kind::Bool:
            return "a bool";
        case PrefsStore::Kind::String:
            return "a string";
    }
    return "no";
}

// Relies on the alternatives of Value standing in the order of the Kind numbers, which start one
// above the index because zero is left to a missing value.
template <typename V>
PrefsStore::Kind KindOfValue(const V& value) {
    return static_cast<PrefsStore::Kind>(value.index() + 1);
}

// Decides in Set whether a write is a change at all; equal values cause no save.
template <typename V>
bool SameValue(const V& a, const V& b) {
    if (a.index() != b.index())
        return false;
    // Bitwise for floats: -0.0 must count as a change from 0.0, and NaN as equal to itself.
    if (const float* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof(float)) == 0;
    }
    return a == b;
}

// Returns a copy, because the callers finalize the statement right afterwards and SQLite's text
// goes with it.
std::string TextColumn(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// Steps a statement that returns no rows and leaves it ready for its next use.
int StepOnce(sqlite3_stmt* statement) {
    // The result of the step is kept and the one of the reset ignored, as the reset would merely
    // repeat the error. A row counts as success too.
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

PrefsStore::PrefsStore(fs::path file, Access access) : path_(std::move(file)), access_(access) {
    readOnly_ = access_ == Access::ReadOnly;
    Open();
}

PrefsStore::~PrefsStore() {
    writer_.reset();
    Close();
}

void PrefsStore::Open() {
    auto unusable = [&](std::string why) {
        problem_ = std::move(why);
        return problem_;
    };
    if (path_.empty()) {
        unusable("an empty file name");
        Log::Error("Prefs store has an empty file name; keeping entries in memory only");
        return;
    }
    if (std::string why = Settings::UnusablePath(path_.native()); !why.empty()) {
        unusable("refused the file name (" + why + ")");
        Log::Error("Prefs store: refused the file name ({}); keeping entries in memory only", why);
        return;
    }
    std::error_code ec;
    fs::path parent = path_.parent_path();
    if (!parent.empty() && !readOnly_)
        fs::create_directories(parent, ec);
    if (ec) {
        Log::Error("Prefs store {}: cannot create its folder ({}); keeping entries in memory only",
                   path_.string(), unusable("cannot create its folder: " + ec.message()));
        return;
    }
    fs::file_status status = fs::status(path_, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        Log::Error("Prefs store {}: the path is not a regular file; keeping entries in memory only",
                   path_.string());
        unusable("the path is not a regular file");
        return;
    }

    std::string reason;
    OpenResult result = TryOpen(reason);
    if (result == OpenResult::Damaged) {
        damaged_ = true;
        problem_ = reason;
        // Leave the file exactly as found: no checkpoint folds its log into it on close.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        Close();
        if (readOnly_) {
            Log::Error(
                "Prefs store {} is damaged ({}); read-only, so it stays where it is and "
                "reads as empty",
                path_.string(), reason);
            return;
        }
        std::string aside;
        if (!MoveAside(aside)) {
            Log::Error(
                "Prefs store {} is damaged ({}) and could not be moved aside ({}); keeping "
                "entries in memory only",
                path_.string(), reason, aside);
            return;
        }
        Log::Error("Prefs store {} is damaged ({}); moved it to {} and starting empty",
                   path_.string(), reason, aside);
        result = TryOpen(reason);
    }
    if (result == OpenResult::Ready) {
        writable_ = !readOnly_;
        return;
    }
    Close();
    if (!readOnly_) {
        // Progress the player has is still worth showing when it cannot be kept.
        readOnly_ = true;
        std::string why;
        if (TryOpen(why) == OpenResult::Ready) {
            problem_ = reason;
            Log::Error(
                "Prefs store {} cannot be written ({}); read what it holds, changes are "
                "kept in memory only",
                path_.string(), reason);
            return;
        }
        Close();
        entries_.clear();
    }
    problem_ = reason;
    Log::Error("Prefs store {} cannot be used ({}); keeping entries in memory only", path_.string(),
               reason);
}

PrefsStore::OpenResult PrefsStore::TryOpen(std::string& reason) {
    OpenResult result = TryOpenOnce(reason);
    std::error_code ec;
    fs::path log = path_;
    log += "-wal";
    // Reading a file in write-ahead mode takes the log's index, which a read-only folder or a
    // full disk cannot make. Without a log there is nothing the index would add.
    if (result == OpenResult::Unusable && readOnly_ && !immutable_ && fs::exists(path_, ec) &&
        (!fs::exists(log, ec) || fs::file_size(log, ec) == 0)) {
        Close();
        immutable_ = true;
        std::string why;
        result = TryOpenOnce(why);
        if (result == OpenResult::Unusable) {
            immutable_ = false;
            return result;
        }
        reason = why;
    }
    return result;
}

PrefsStore::OpenResult PrefsStore::TryOpenOnce(std::string& reason) {
    auto classify = [&](int rc, std::string_view what) {
        reason = fmt::format("{}: {}", what, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    };

    // An absolute name keeps SQLite from reading the path as a URI or as ":memory:".
    std::error_code ec;
    fs::path absolute = fs::absolute(path_, ec);
    const fs::path& name = ec ? path_ : absolute;
    int flags = SQLITE_OPEN_NOMUTEX |
                (readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::string file = name.native();
    if (immutable_) {
        file = ImmutableUri(file);
        flags |= SQLITE_OPEN_URI;
    }
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK)
        return classify(rc, "opening");
    if (!readOnly_ && sqlite3_db_readonly(db_, "main") == 1) {
        reason = "the file is read-only";
        return OpenResult::Unusable;
    }

    bool fresh = false;
    int64_t version = 0;
    if (OpenResult r = Identify(fresh, version, reason); r != OpenResult::Ready)
        return r;
    if (fresh && readOnly_) {
        // An empty file holds no entries; nothing here may make it a store.
        entries_.clear();
        return OpenResult::Ready;
    }
    if (!fresh) {
        if (version == kRowsLayout) {
            OpenResult r = readOnly_ ? PrepareRows(reason) : CheckRowsTable(reason);
            if (r != OpenResult::Ready)
                return r;
        } else if (OpenResult r = PrepareStatements(reason); r != OpenResult::Ready) {
            return r;
        }
    } else if (Exec(kPageSize, reason) != SQLITE_OK) {
        return OpenResult::Unusable;
    }

    if (!readOnly_) {
        if (OpenResult r = SetUpWriting(fresh, version, reason); r != OpenResult::Ready)
            return r;
    }

    EntryMap loaded;
    int64_t nextOrder = 0;
    std::string problem;
    rc = ReadAll(loaded, nextOrder, problem);
    if (!problem.empty()) {
        reason = problem;
        return OpenResult::Damaged;
    }
    if (rc != SQLITE_OK)
        return classify(rc, "reading the entries");
    entries_ = std::move(loaded);
    nextOrder_ = nextOrder;
    return OpenResult::Ready;
}

PrefsStore::OpenResult PrefsStore::Identify(bool& fresh, int64_t& version, std::string& reason) {
    // Identify the file before changing anything in it.
    sqlite3_stmt* identify = nullptr;
    int rc = sqlite3_prepare_v2(db_, kIdentify, -1, &identify, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(identify);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(identify);
        reason = fmt::format("reading the header: {}", sqlite3_errmsg(db_));
        // The query is our own and asks nothing of the schema: an SQL error is a header that
        // SQLite cannot read (an unknown format number, say), not a fault of the disk.
        return IsDamage(rc) || (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged
                                                           : OpenResult::Unusable;
    }
    int64_t objects = sqlite3_column_int64(identify, 0);
    int64_t applicationId = sqlite3_column_int64(identify, 1);
    version = sqlite3_column_int64(identify, 2);
    sqlite3_finalize(identify);

    fresh = objects == 0 && applicationId == 0 && version == 0;
    if (fresh)
        return OpenResult::Ready;
    if (applicationId != kApplicationId || version < kRowsLayout || version > kSchemaVersion) {
        reason = fmt::format(
            "not a preference store: application id {}, schema version {}, {} schema objects",
            applicationId, version, objects);
        return OpenResult::Damaged;
    }
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(check);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(check);
        reason = fmt::format("checking: {}", sqlite3_errmsg(db_));
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    }
    std::string verdict = TextColumn(check, 0);
    sqlite3_finalize(check);
    if (verdict != "ok") {
        // The verdict lists every broken page on lines of its own; the first few tell enough.
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict.size() > 160)
            verdict.resize(160);
        reason = fmt::format("integrity check: {}", verdict);
        return OpenResult::Damaged;
    }
    return OpenResult::Ready;
}

PrefsStore::OpenResult PrefsStore::SetUpWriting(bool fresh, int64_t version, std::string& reason) {
    sqlite3_stmt* mode = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(mode);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(mode);
        reason = fmt::format("switching to write-ahead logging: {}", sqlite3_errmsg(db_));
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    }
    std::string journal = TextColumn(mode, 0);
    sqlite3_finalize(mode);
    if (journal != "wal") {
        Log::Warning("Prefs store {}: write-ahead logging unavailable, journal mode is {}",
                     path_.string(), journal);
    }
    // A small log keeps commits overwriting blocks the file already has: a commit that grows
    // the log also makes the file system journal the new size, which about doubles its cost,
    // and with the default of 1000 pages a whole session of saves would be spent growing it.
    // Folding 64 pages back costs a few more syncs once every 64 saves.
    if (Exec("PRAGMA synchronous = FULL; PRAGMA wal_autocheckpoint = 64", reason) != SQLITE_OK)
        return OpenResult::Unusable;
    if (fresh) {
        std::string empty;
        Seal(empty);
        const std::string create =
            fmt::format(kCreateSchema, HexBytes(empty), kApplicationId, kSchemaVersion);
        if (Exec(create.c_str(), reason) != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return OpenResult::Unusable;
        }
    } else if (version != kRowsLayout) {
        return OpenResult::Ready;
    } else if (OpenResult r = Convert(reason); r != OpenResult::Ready) {
        return r;
    }
    return PrepareStatements(reason);
}

// Preparing the query is the whole test: it fails if the table or one of the four columns is
// missing, and no row is read.
PrefsStore::OpenResult PrefsStore::CheckRowsTable(std::string& reason) {
    sqlite3_stmt* rows = nullptr;
    int rc = sqlite3_prepare_v2(db_, kSelectRows, -1, &rows, nullptr);
    sqlite3_finalize(rows);
    if (rc == SQLITE_OK)
        return OpenResult::Ready;
    // The file carries our marks but not our table: another schema under our name.
    reason = fmt::format("unexpected schema: {}", sqlite3_errmsg(db_));
    return (rc & 0xff) == SQLITE_ERROR || IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
}

PrefsStore::OpenResult PrefsStore::Convert(std::string& reason) {
    // Another process opening the same file may be converting it right now: wait for it
    // instead of giving up on the file for the whole session.
    sqlite3_busy_timeout(db_, 5000);
    int rc = SQLITE_OK;
    auto stop = [&](std::string_view what) {
        reason = fmt::format("converting the entries, {}: {}", what, sqlite3_errmsg(db_));
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(db_, 0);
        return (rc & 0xff) == SQLITE_ERROR || IsDamage(rc) ? OpenResult::Damaged
                                                           : OpenResult::Unusable;
    };

    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return stop("starting the transaction");
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    if (version != kRowsLayout) {
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return stop("ending the transaction");
        sqlite3_busy_timeout(db_, 0);
        return OpenResult::Ready;
    }

    std::string image;
    rc = sqlite3_prepare_v2(db_, kSelectRows, -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        return stop("reading the rows");
    size_t count = RowsImage(statement, image, rc);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return stop("reading the rows");
    Seal(image);

    const std::string replace = fmt::format(
        "CREATE TABLE prefs(id INTEGER PRIMARY KEY, entries BLOB NOT NULL);"
        "DROP TABLE entries;"
        "PRAGMA user_version = {};",
        kSchemaVersion);
    rc = sqlite3_exec(db_, replace.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return stop("replacing the table");
    rc = sqlite3_prepare_v2(db_, "INSERT INTO prefs VALUES(1, ?1)", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_blob64(statement, 1, image.data(), image.size(), SQLITE_STATIC);
        rc = StepOnce(statement);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK)
        return stop("writing the record");
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return stop("committing");
    sqlite3_busy_timeout(db_, 0);
    Log::Info("Prefs store {}: converted {} stored entries to a single record", path_.string(),
              count);
    return OpenResult::Ready;
}

PrefsStore::OpenResult PrefsStore::PrepareStatements(std::string& reason) {
    struct Statement {
        sqlite3_stmt** target;
        const char* sql;
    };
    const Statement statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&select_, kSelectRecord},
        {&write_, "REPLACE INTO prefs(id, entries) VALUES(1, ?1)"},
    };
    for (const Statement& s : statements) {
        int rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr);
        if (rc != SQLITE_OK) {
            // The file carries our marks but not our table: another schema under our name.
            reason = fmt::format("unexpected schema: {}", sqlite3_errmsg(db_));
            return (rc & 0xff) == SQLITE_ERROR || IsDamage(rc) ? OpenResult::Damaged
                                                               : OpenResult::Unusable;
        }
    }
    return OpenResult::Ready;
}

PrefsStore::OpenResult PrefsStore::PrepareRows(std::string& reason) {
    int rc = sqlite3_prepare_v3(db_, kSelectRows, -1, SQLITE_PREPARE_PERSISTENT, &rows_, nullptr);
    if (rc == SQLITE_OK)
        return OpenResult::Ready;
    reason = fmt::format("unexpected schema: {}", sqlite3_errmsg(db_));
    return (rc & 0xff) == SQLITE_ERROR || IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
}

// Renames the damaged file to the first free numbered name: if ".damaged-1" is taken, ".damaged-2"
// is tried. `aside` returns the new name on success and the reason on failure. The connection must
// be closed first.
bool PrefsStore::MoveAside(std::string& aside) {
    std::error_code ec;
    for (int n = 1; n <= 1000; ++n) {
        fs::path target = path_;
        target += ".damaged-" + std::to_string(n);
        fs::path targetLog = target;
        targetLog += "-wal";
        // A leftover log under the new name rules it out as well, because the rename of our own
        // log could replace it.
        if (fs::exists(target, ec) || fs::exists(targetLog, ec))
            continue;
        fs::rename(path_, target, ec);
        if (ec) {
            aside = ec.message();
            return false;
        }
        aside = target.string();
        // The logs belong to the damaged file: keep them beside it under its new name, so the
        // pair can still be opened together. The shared-memory index holds no data of its own.
        for (const char* suffix : {"-wal", "-journal"}) {
            fs::path from = path_;
            from += suffix;
            fs::path to = target;
            to += suffix;
            if (!fs::exists(from, ec))
                continue;
            // A log that will not move brings only a warning: the database itself has its new name
            // already, so the move counts as done.
            fs::rename(from, to, ec);
            if (ec) {
                Log::Warning("Prefs store {}: could not move {} aside ({})", path_.string(),
                             from.string(), ec.message());
            }
        }
        fs::path index = path_;
        index += "-shm";
        fs::remove(index, ec);
        return true;
    }
    aside = "every name for a moved-aside copy is taken";
    return false;
}

void PrefsStore::Close() {
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &select_, &write_, &rows_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

// Runs one or more statements up to the first that fails. `reason` is written only on failure; the
// message belongs to SQLite and has to be released with sqlite3_free.
int PrefsStore::Exec(const char* sql, std::string& reason) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc;
}

int PrefsStore::ReadAll(EntryMap& entries, int64_t& nextOrder, std::string& problem) {
    nextOrder = 0;
    std::string rows;
    std::string_view image;
    int64_t version = kRowsLayout;
    if (rows_) {
        int rc = ReadRows(rows);
        if (rc != SQLITE_OK)
            return rc;
        image = rows;
    } else if (!select_) {
        // An empty file, read-only: no store yet.
        return SQLITE_OK;
    } else {
        int rc = sqlite3_step(select_);
        if (rc != SQLITE_ROW) {
            sqlite3_reset(select_);
            if (rc != SQLITE_DONE)
                return rc;
            // A store of a single record is made with its row: without it, the row was lost.
            problem = "the record of entries is missing";
            return SQLITE_CORRUPT;
        }
        if (!StoredImage(select_, image, problem)) {
            sqlite3_reset(select_);
            return SQLITE_CORRUPT;
        }
        version = sqlite3_column_int64(select_, 1);
    }
    std::string_view sealed = image;
    if (!Unseal(sealed, version, image, problem)) {
        sqlite3_reset(select_);
        return SQLITE_CORRUPT;
    }
    StoredEntry stored;
    for (std::string_view rest = image; !rest.empty();) {
        if (!NextEntry(rest, stored)) {
            problem = BrokenRecord(image, rest);
            sqlite3_reset(select_);
            return SQLITE_CORRUPT;
        }
        if (stored.key.tag != kText) {
            Log::Warning("Prefs store {}: skipping a stored entry whose key is not text",
                         path_.string());
            continue;
        }
        std::string_view key = stored.key.bytes;
        auto skip = [&](std::string_view why) {
            Log::Warning("Prefs store {}: skipping stored entry '{}': {}", path_.string(), key,
                         why);
        };
        if (stored.order.tag != kInteger) {
            skip("its order is not an integer");
            continue;
        }
        int64_t order = stored.order.integer;
        if (order >= nextOrder)
            nextOrder = order + 1;

        const Field& field = stored.value;
        int64_t kind = stored.kind.tag == kInteger ? stored.kind.integer : -1;
        Value value;
        switch (kind) {
            case static_cast<int64_t>(Kind::Int): {
                if (field.tag != kInteger || field.integer < std::numeric_limits<int32_t>::min() ||
                    field.integer > std::numeric_limits<int32_t>::max()) {
                    skip("not a 32-bit integer");
                    continue;
                }
                value = static_cast<int32_t>(field.integer);
                break;
            }
            case static_cast<int64_t>(Kind::Float): {
                bool real = field.tag == kReal || field.tag == kSingle;
                if (field.tag == kNull || (real && std::isnan(field.real))) {
                    value = std::numeric_limits<float>::quiet_NaN();
                    break;
                }
                double v = field.real;
                if (!real ||
                    (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())) {
                    skip("not a float");
                    continue;
                }
                value = static_cast<float>(v);
                break;
            }
            case static_cast<int64_t>(Kind::Bool): {
                if (field.tag != kInteger || (field.integer != 0 && field.integer != 1)) {
                    skip("not a bool");
                    continue;
                }
                value = field.integer == 1;
                break;
            }
            case static_cast<int64_t>(Kind::String):
                if (field.tag != kText) {
                    skip("not a string");
                    continue;
                }
                value = std::string(field.bytes);
                break;
            default:
                skip("unknown kind");
                continue;
        }
        entries.insert_or_assign(std::string(key), Entry{std::move(value), order, false});
    }
    sqlite3_reset(select_);
    return SQLITE_OK;
}

int PrefsStore::ReadRows(std::string& image) {
    int rc = SQLITE_OK;
    RowsImage(rows_, image, rc);
    sqlite3_reset(rows_);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool PrefsStore::RefuseSave(std::string_view why) {
    ++failedSaves_;
    Log::Error("Prefs store {}: cannot save, {}", path_.string(), why);
    return false;
}

bool PrefsStore::CanSave() {
    if (!db_)
        return RefuseSave("the store has no usable file");
    if (access_ == Access::ReadOnly)
        return RefuseSave("the store was opened read-only");
    if (!writable_)
        return RefuseSave(fmt::format("the file cannot be written ({})", problem_));
    return true;
}

bool PrefsStore::Save() {
    WaitForSaves();
    if (!CanSave())
        return false;
    if (!changed_)
        return true;
    const Changes changes = TakeChanges();
    if (!WriteChanges(changes)) {
        ++failedSaves_;
        GiveBack(changes);
        return false;
    }
    return true;
}

void PrefsStore::QueueSave() {
    GiveBackFailed();
    if (!CanSave() || !changed_)
        return;
    if (!writer_)
        writer_ = std::make_unique<OrderedWriter>();
    // Runs on the writer: it touches the connection and the record's buffer, which nothing
    // else uses until the queued commits have ended, and the failed list under its lock.
    auto commit = [this, changes = TakeChanges()] {
        if (WriteChanges(changes))
            return;
        ++failedSaves_;
        std::lock_guard<std::mutex> lock(failedMutex_);
        failed_.push_back(changes);
    };
    if (!writer_->Queue(std::move(commit)))
        Log::Warning("Prefs store {}: no thread to commit on; committed now", path_.string());
}

void PrefsStore::WaitForSaves() {
    if (writer_)
        writer_->Wait();
    GiveBackFailed();
}

int PrefsStore::FailedSaves() {
    WaitForSaves();
    return failedSaves_;
}

PrefsStore::Changes PrefsStore::TakeChanges() {
    Changes changes;
    for (auto& [key, entry] : entries_) {
        if (entry.dirty)
            changes.entries.emplace(key, entry);
        entry.dirty = false;
    }
    changes.deleted = std::move(deleted_);
    deleted_.clear();
    changes.clearAll = clearAll_;
    clearAll_ = false;
    changed_ = false;
    return changes;
}

void PrefsStore::GiveBack(const Changes& changes) {
    // Memory is the truth: an entry changed or removed since is written as it is now.
    for (const auto& [key, entry] : changes.entries)
        if (auto it = entries_.find(key); it != entries_.end())
            it->second.dirty = true;
    for (const auto& key : changes.deleted)
        if (entries_.find(key) == entries_.end())
            deleted_.insert(key);
    clearAll_ = clearAll_ || changes.clearAll;
    changed_ = true;
}

void PrefsStore::GiveBackFailed() {
    std::vector<Changes> failed;
    {
        std::lock_guard<std::mutex> lock(failedMutex_);
        failed.swap(failed_);
    }
    for (const auto& changes : failed)
        GiveBack(changes);
}

bool PrefsStore::WriteChanges(const Changes& changes) {
    auto fail = [&](std::string_view what, const std::string& detail) {
        Log::Error("Prefs store {}: save failed while {}: {}", path_.string(), what, detail);
        sqlite3_reset(select_);
        if (!sqlite3_get_autocommit(db_))
            StepOnce(rollback_);
        return false;
    };
    auto failed = [&](int rc, std::string_view what) {
        return fail(what, fmt::format("{} ({})", sqlite3_errmsg(db_), sqlite3_errstr(rc)));
    };

    int rc = StepOnce(begin_);
    if (rc != SQLITE_OK)
        return failed(rc, "starting the transaction");
    // The record is read again under the write lock: another store on the same file may have
    // committed since, and its entries stay, as do stored entries this store could not read.
    image_.clear();
    rc = sqlite3_step(select_);
    if (rc == SQLITE_DONE)
        return fail("reading the stored entries", "the record of entries is missing");
    if (rc != SQLITE_ROW)
        return failed(rc, "reading the stored entries");
    const int64_t version = sqlite3_column_int64(select_, 1);
    std::string_view stored;
    std::string problem;
    if (!StoredImage(select_, stored, problem) || !Unseal(stored, version, stored, problem) ||
        !KeepStored(stored, changes, problem)) {
        return fail("reading the stored entries", problem);
    }
    sqlite3_reset(select_);
    for (const auto& [key, entry] : changes.entries)
        PutEntry(image_, key, entry.value, entry.order);
    Seal(image_);
    // A record from before the seal is sealed by the first save that rewrites it.
    if (version != kSchemaVersion) {
        const std::string upgrade = fmt::format("PRAGMA user_version = {}", kSchemaVersion);
        if (Exec(upgrade.c_str(), problem) != SQLITE_OK)
            return fail("marking the record as sealed", problem);
    }
    sqlite3_bind_blob64(write_, 1, image_.data(), image_.size(), SQLITE_STATIC);
    rc = StepOnce(write_);
    if (rc != SQLITE_OK)
        return failed(rc, fmt::format("writing {} bytes of entries", image_.size()));
    rc = StepOnce(commit_);
    if (rc != SQLITE_OK)
        return failed(rc, "committing");
    return true;
}

bool PrefsStore::KeepStored(std::string_view stored, const Changes& changes, std::string& problem) {
    if (changes.clearAll)
        return true;
    StoredEntry entry;
    for (std::string_view rest = stored; !rest.empty();) {
        if (!NextEntry(rest, entry)) {
            problem = BrokenRecord(stored, rest);
            return false;
        }
        if (entry.key.tag == kText) {
            std::string_view key = entry.key.bytes;
            if (!changes.deleted.empty() && changes.deleted.find(key) != changes.deleted.end())
                continue;
            if (changes.entries.find(key) != changes.entries.end())
                continue;
        }
        image_.append(entry.raw);
    }
    return true;
}

bool PrefsStore::Reload() {
    WaitForSaves();
    if (!db_)
        return false;
    EntryMap loaded;
    int64_t nextOrder = 0;
    std::string problem;
    int rc = ReadAll(loaded, nextOrder, problem);
    if (rc != SQLITE_OK) {
        Log::Error("Prefs store {}: reload failed ({}); keeping the entries in memory",
                   path_.string(), problem.empty() ? sqlite3_errmsg(db_) : problem);
        return false;
    }
    entries_ = std::move(loaded);
    nextOrder_ = nextOrder;
    deleted_.clear();
    clearAll_ = false;
    changed_ = false;
    return true;
}

// An existing key keeps its place in the order; a new one goes to the end, as does one deleted and
// set again. Writing the value already held marks nothing, so it causes no save.
void PrefsStore::Set(std::string_view key, Value value) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (SameValue(it->second.value, value))
            return;
        it->second.value = std::move(value);
        it->second.dirty = true;
    } else {
        entries_.emplace(std::string(key), Entry{std::move(value), nextOrder_++, true});
        // The deletion no longer needs recording: the new entry is dirty, and that alone makes
        // KeepStored leave out the stored one.
        if (auto gone = deleted_.find(key); gone != deleted_.end())
            deleted_.erase(gone);
    }
    changed_ = true;
}

// Returns null for a missing key and for one of another kind; kinds are not converted, so an int
// read as a float gives the default. The pointer leads into entries_, and the getters copy from it
// at once.
const PrefsStore::Value* PrefsStore::Find(std::string_view key, Kind wanted) const {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return nullptr;
    Kind stored = KindOfValue(it->second.value);
    if (stored != wanted) {
        Log::Warning("Prefs store {}: '{}' holds {} entry, read as {}; using the default",
                     path_.string(), key, KindName(stored), KindName(wanted));
        return nullptr;
    }
    return &it->second.value;
}

void PrefsStore::SetInt(std::string_view key, int32_t value) {
    Set(key, value);
}

// Find has already matched the kind, so std::get cannot throw here; the other getters rely on the
// same.
int32_t PrefsStore::GetInt(std::string_view key, int32_t def) const {
    const Value* v = Find(key, Kind::Int);
    return v ? std::get<int32_t>(*v) : def;
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

float PrefsStore::GetFloat(std::string_view key, float def) const {
    const Value* v = Find(key, Kind::Float);
    return v ? std::get<float>(*v) : def;
}

void PrefsStore::SetBool(std::string_view key, bool value) {
    Set(key, value);
}

bool PrefsStore::GetBool(std::string_view key, bool def) const {
    const Value* v = Find(key, Kind::Bool);
    return v ? std::get<bool>(*v) : def;
}

void PrefsStore::SetString(std::string_view key, std::string value) {
    Set(key, std::move(value));
}

std::string PrefsStore::GetString(std::string_view key, std::string def) const {
    const Value* v = Find(key, Kind::String);
    return v ? std::get<std::string>(*v) : def;
}

// Looks at memory alone: an entry skipped on loading counts as absent although the file still
// holds it.
bool PrefsStore::HasKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

PrefsStore::Kind PrefsStore::KindOf(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? Kind::None : KindOfValue(it->second.value);
}

void PrefsStore::DeleteKey(std::string_view key) {
    // Recorded even when memory has no such entry: the file may hold one that was skipped on
    // loading, and deleting it is what the caller asked for.
    if (auto it = entries_.find(key); it != entries_.end())
        entries_.erase(it);
    deleted_.emplace(key);
    changed_ = true;
}

// The single flag covers every stored key, so individual deletions need no record. nextOrder_ runs
// on, and the file keeps its entries until the next Save.
void PrefsStore::DeleteAll() {
    entries_.clear();
    deleted_.clear();
    clearAll_ = true;
    changed_ = true;
}

// Lists the keys in the order they were first set. Two stores on the same file can hand out the
// same number, so ties fall back to the key: a with 3, b with 1 and c with 3 give b, a, c.
std::vector<std::string> PrefsStore::Keys() const {
    std::vector<std::pair<int64_t, const std::string*>> ordered;
    ordered.reserve(entries_.size());
    for (const auto& [key, entry] : entries_)
        ordered.emplace_back(entry.order, &key);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && *a.second < *b.second);
    });
    std::vector<std::string> keys;
    keys.reserve(ordered.size());
    for (const auto& [order, key] : ordered)
        keys.push_back(*key);
    return keys;
}

}  // namespace mirewind::engine
