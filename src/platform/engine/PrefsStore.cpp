#include "platform/engine/PrefsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/engine/Log.h"

namespace mirewind::engine {

namespace fs = std::filesystem;

namespace {

// Marks the file as ours, so that another program's database is never read as preferences.
constexpr int32_t kApplicationId = 0x4D575046;
constexpr int32_t kSchemaVersion = 1;

// One table with no type affinity on `value`, so every value keeps the storage class it was
// bound with; `kind` holds the numbers of PrefsStore::Kind. WITHOUT ROWID keeps the entries in a
// single b-tree, so a save of a few dozen entries touches one page.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS entries("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value, ord INTEGER NOT NULL"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1297567814;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(kApplicationId == 1297567814);

constexpr const char* kIdentify =
    "SELECT (SELECT count(*) FROM sqlite_master),"
    " (SELECT application_id FROM pragma_application_id),"
    " (SELECT user_version FROM pragma_user_version)";

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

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

template <typename V>
PrefsStore::Kind KindOfValue(const V& value) {
    return static_cast<PrefsStore::Kind>(value.index() + 1);
}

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

std::string TextColumn(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// Steps a statement that returns no rows and leaves it ready for its next use.
int StepOnce(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

PrefsStore::PrefsStore(fs::path file) : path_(std::move(file)) {
    Open();
}

PrefsStore::~PrefsStore() {
    Close();
}

void PrefsStore::Open() {
    if (path_.empty()) {
        Log::Error("Prefs store has an empty file name; keeping entries in memory only");
        return;
    }
    std::error_code ec;
    fs::path parent = path_.parent_path();
    if (!parent.empty())
        fs::create_directories(parent, ec);
    if (ec) {
        Log::Error("Prefs store {}: cannot create its folder ({}); keeping entries in memory only",
                   path_.string(), ec.message());
        return;
    }
    fs::file_status status = fs::status(path_, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        Log::Error("Prefs store {}: the path is not a regular file; keeping entries in memory only",
                   path_.string());
        return;
    }

    std::string reason;
    OpenResult result = TryOpen(reason);
    if (result == OpenResult::Damaged) {
        // Leave the file exactly as found: no checkpoint folds its log into it on close.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        Close();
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
    if (result != OpenResult::Ready) {
        Close();
        Log::Error("Prefs store {} cannot be used ({}); keeping entries in memory only",
                   path_.string(), reason);
    }
}

PrefsStore::OpenResult PrefsStore::TryOpen(std::string& reason) {
    auto classify = [&](int rc, std::string_view what) {
        reason = fmt::format("{}: {}", what, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    };

    // An absolute name keeps SQLite from reading the path as a URI or as ":memory:".
    std::error_code ec;
    fs::path absolute = fs::absolute(path_, ec);
    const fs::path& name = ec ? path_ : absolute;
    int rc =
        sqlite3_open_v2(name.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return classify(rc, "opening");
    if (sqlite3_db_readonly(db_, "main") == 1) {
        reason = "the file is read-only";
        return OpenResult::Unusable;
    }

    // Identify the file before changing anything in it.
    sqlite3_stmt* identify = nullptr;
    rc = sqlite3_prepare_v2(db_, kIdentify, -1, &identify, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(identify);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(identify);
        return classify(rc, "reading the header");
    }
    int64_t objects = sqlite3_column_int64(identify, 0);
    int64_t applicationId = sqlite3_column_int64(identify, 1);
    int64_t version = sqlite3_column_int64(identify, 2);
    sqlite3_finalize(identify);

    bool fresh = objects == 0 && applicationId == 0 && version == 0;
    if (!fresh) {
        if (applicationId != kApplicationId || version != kSchemaVersion) {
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
            return classify(rc, "checking");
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
        if (OpenResult r = PrepareStatements(reason); r != OpenResult::Ready)
            return r;
    }

    sqlite3_stmt* mode = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(mode);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(mode);
        return classify(rc, "switching to write-ahead logging");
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
    if (!Exec("PRAGMA synchronous = FULL; PRAGMA wal_autocheckpoint = 64", reason)) {
        return OpenResult::Unusable;
    }
    if (fresh) {
        if (!Exec(kCreateSchema, reason)) {
            if (!sqlite3_get_autocommit(db_)) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            return OpenResult::Unusable;
        }
        if (OpenResult r = PrepareStatements(reason); r != OpenResult::Ready)
            return r;
    }

    EntryMap loaded;
    int64_t nextOrder = 0;
    rc = ReadAll(loaded, nextOrder);
    if (rc != SQLITE_OK)
        return classify(rc, "reading the entries");
    entries_ = std::move(loaded);
    nextOrder_ = nextOrder;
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
        {&delete_, "DELETE FROM entries WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM entries"},
        {&select_, "SELECT key, kind, value, ord FROM entries"},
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

bool PrefsStore::MoveAside(std::string& aside) {
    std::error_code ec;
    for (int n = 1; n <= 1000; ++n) {
        fs::path target = path_;
        target += ".damaged-" + std::to_string(n);
        fs::path targetLog = target;
        targetLog += "-wal";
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
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &delete_, &deleteAll_, &select_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    for (sqlite3_stmt*& s : upserts_) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

bool PrefsStore::Exec(const char* sql, std::string& reason) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        reason = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

int PrefsStore::ReadAll(EntryMap& entries, int64_t& nextOrder) {
    nextOrder = 0;
    int rc;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
        if (sqlite3_column_type(select_, 0) != SQLITE_TEXT) {
            Log::Warning("Prefs store {}: skipping a stored entry whose key is not text",
                         path_.string());
            continue;
        }
        std::string key = TextColumn(select_, 0);
        auto skip = [&](std::string_view why) {
            Log::Warning("Prefs store {}: skipping stored entry '{}': {}", path_.string(), key,
                         why);
        };
        if (sqlite3_column_type(select_, 3) != SQLITE_INTEGER) {
            skip("its order is not an integer");
            continue;
        }
        int64_t order = sqlite3_column_int64(select_, 3);
        if (order >= nextOrder)
            nextOrder = order + 1;

        int type = sqlite3_column_type(select_, 2);
        int64_t kind = sqlite3_column_type(select_, 1) == SQLITE_INTEGER
                           ? sqlite3_column_int64(select_, 1)
                           : -1;
        Value value;
        switch (kind) {
            case static_cast<int64_t>(Kind::Int): {
                int64_t v = sqlite3_column_int64(select_, 2);
                if (type != SQLITE_INTEGER || v < std::numeric_limits<int32_t>::min() ||
                    v > std::numeric_limits<int32_t>::max()) {
                    skip("not a 32-bit integer");
                    continue;
                }
                value = static_cast<int32_t>(v);
                break;
            }
            case static_cast<int64_t>(Kind::Float): {
                if (type == SQLITE_NULL) {
                    value = std::numeric_limits<float>::quiet_NaN();
                    break;
                }
                double v = sqlite3_column_double(select_, 2);
                if (type != SQLITE_FLOAT ||
                    (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())) {
                    skip("not a float");
                    continue;
                }
                value = static_cast<float>(v);
                break;
            }
            case static_cast<int64_t>(Kind::Bool): {
                int64_t v = sqlite3_column_int64(select_, 2);
                if (type != SQLITE_INTEGER || (v != 0 && v != 1)) {
                    skip("not a bool");
                    continue;
                }
                value = v == 1;
                break;
            }
            case static_cast<int64_t>(Kind::String):
                if (type != SQLITE_TEXT) {
                    skip("not a string");
                    continue;
                }
                value = TextColumn(select_, 2);
                break;
            default:
                skip("unknown kind");
                continue;
        }
        entries.insert_or_assign(std::move(key), Entry{std::move(value), order, false});
    }
    sqlite3_reset(select_);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool PrefsStore::Save() {
    if (!db_) {
        Log::Error("Prefs store {}: cannot save, the store has no usable file", path_.string());
        return false;
    }
    if (!changed_)
        return true;
    if (!WriteChanges())
        return false;
    for (auto& [key, entry] : entries_)
        entry.dirty = false;
    deleted_.clear();
    clearAll_ = false;
    changed_ = false;
    return true;
}

bool PrefsStore::WriteChanges() {
    auto fail = [&](int rc, std::string_view what) {
        Log::Error("Prefs store {}: save failed while {}: {} ({})", path_.string(), what,
                   sqlite3_errmsg(db_), sqlite3_errstr(rc));
        if (!sqlite3_get_autocommit(db_))
            StepOnce(rollback_);
        return false;
    };

    int rc = StepOnce(begin_);
    if (rc != SQLITE_OK)
        return fail(rc, "starting the transaction");
    if (clearAll_) {
        rc = StepOnce(deleteAll_);
        if (rc != SQLITE_OK)
            return fail(rc, "deleting every entry");
    }
    for (const std::string& key : deleted_) {
        sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        rc = StepOnce(delete_);
        if (rc != SQLITE_OK)
            return fail(rc, fmt::format("deleting '{}'", key));
    }
    // One statement per batch of rows: stepping a statement costs far more than binding one
    // more row, and a save usually carries the whole progress record.
    batch_.clear();
    for (const auto& item : entries_) {
        if (item.second.dirty)
            batch_.push_back(&item);
    }
    for (size_t done = 0; done < batch_.size();) {
        size_t level = std::min<size_t>(std::bit_width(batch_.size() - done) - 1, kBatchLevels - 1);
        size_t rows = size_t{1} << level;
        sqlite3_stmt* upsert = UpsertStatement(level);
        if (!upsert)
            return fail(sqlite3_errcode(db_), "preparing a write");
        for (size_t row = 0; row < rows; ++row) {
            const auto& [key, entry] = *batch_[done + row];
            BindEntry(upsert, static_cast<int>(row * 4), key, entry);
        }
        rc = StepOnce(upsert);
        if (rc != SQLITE_OK)
            return fail(rc, fmt::format("writing {} entries", rows));
        done += rows;
    }
    rc = StepOnce(commit_);
    if (rc != SQLITE_OK)
        return fail(rc, "committing");
    return true;
}

sqlite3_stmt* PrefsStore::UpsertStatement(size_t level) {
    if (upserts_[level])
        return upserts_[level];
    std::string sql = "REPLACE INTO entries(key, kind, value, ord) VALUES(?, ?, ?, ?)";
    for (size_t row = 1; row < (size_t{1} << level); ++row)
        sql += ", (?, ?, ?, ?)";
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &upserts_[level],
                           nullptr) != SQLITE_OK) {
        upserts_[level] = nullptr;
    }
    return upserts_[level];
}

void PrefsStore::BindEntry(sqlite3_stmt* statement, int base, const std::string& key,
                           const Entry& entry) {
    sqlite3_bind_text(statement, base + 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(statement, base + 2, static_cast<int>(KindOfValue(entry.value)));
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>) {
                sqlite3_bind_int(statement, base + 3, v);
            } else if constexpr (std::is_same_v<T, float>) {
                sqlite3_bind_double(statement, base + 3, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                sqlite3_bind_int(statement, base + 3, v ? 1 : 0);
            } else {
                sqlite3_bind_text64(statement, base + 3, v.data(), v.size(), SQLITE_STATIC,
                                    SQLITE_UTF8);
            }
        },
        entry.value);
    sqlite3_bind_int64(statement, base + 4, entry.order);
}

bool PrefsStore::Reload() {
    if (!db_)
        return false;
    EntryMap loaded;
    int64_t nextOrder = 0;
    int rc = ReadAll(loaded, nextOrder);
    if (rc != SQLITE_OK) {
        Log::Error("Prefs store {}: reload failed ({}); keeping the entries in memory",
                   path_.string(), sqlite3_errmsg(db_));
        return false;
    }
    entries_ = std::move(loaded);
    nextOrder_ = nextOrder;
    deleted_.clear();
    clearAll_ = false;
    changed_ = false;
    return true;
}

void PrefsStore::Set(std::string_view key, Value value) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (SameValue(it->second.value, value))
            return;
        it->second.value = std::move(value);
        it->second.dirty = true;
    } else {
        entries_.emplace(std::string(key), Entry{std::move(value), nextOrder_++, true});
        if (auto gone = deleted_.find(key); gone != deleted_.end())
            deleted_.erase(gone);
    }
    changed_ = true;
}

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

void PrefsStore::DeleteAll() {
    entries_.clear();
    deleted_.clear();
    clearAll_ = true;
    changed_ = true;
}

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
