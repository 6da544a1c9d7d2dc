#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mirewind::engine {

class OrderedWriter;

// The engine's persistent key-value store: typed entries held in memory and committed to a
// SQLite file by Save().
//
// - Setters change memory only; getters see the change at once. Save() writes every changed
//   and deleted entry in one transaction and returns once it is durable (WAL, synchronous
//   FULL). What was not saved is gone when the process ends; Reload() drops it at once.
// - QueueSave() takes the changes at once and leaves their durable commit to a writer thread,
//   in the order queued, so that a frame does not wait for the disk. Save(), Reload(),
//   FailedSaves(), WaitForSaves() and the end first wait for the queued commits. A queued
//   commit that fails is logged and counted when it ends, and its changes are written again by
//   the next save, as those of a failed Save() are.
// - Kinds are strict: reading an entry through the getter of another kind returns the default
//   and logs a warning naming the key. Bool and Int are not converted into each other.
// - Every save seals the record of entries with its SHA-256, so that a byte changed on disk
//   is found instead of read as an entry. A file that is not a store of ours (not a database,
//   damaged header or pages, another schema, a record of entries that breaks off, is missing
//   or does not match its checksum) is logged as an error, renamed to "<file>.damaged-<n>"
//   (never deleted) and replaced by an empty store. A single stored entry that cannot be read
//   (unknown kind, value of the wrong type or out of range) is skipped with a warning and left
//   on disk untouched.
// - Files of the earlier layouts open with their entries: one table row per entry (converted
//   when it is opened, unreadable entries carried over unchanged), and the single record from
//   before the checksum (sealed by the next save).
// - Read-only access never creates, converts, moves or writes anything: a damaged file is
//   reported and read as empty, and Save() fails. It reads a file on a read-only disk or a
//   full one too.
// - When the file cannot be opened for writing (a read-only file or folder, a full disk), the
//   store reads what the file holds if it can and keeps changes in memory only; when it cannot
//   be opened or created at all, it starts empty in memory. Either way Save() logs an error and
//   returns false, and Reload() keeps what memory holds.
// - A float NaN reads back as a quiet NaN.
//
// Called from one thread; only the queued commits run on another.
class PrefsStore {
  public:
    // The numbers are written to the file; never renumber them.
    enum class Kind { None = 0, Int = 1, Float = 2, Bool = 3, String = 4 };

    enum class Access { ReadWrite, ReadOnly };

    explicit PrefsStore(std::filesystem::path file, Access access = Access::ReadWrite);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    void SetInt(std::string_view key, int32_t value);
    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    void SetFloat(std::string_view key, float value);
    float GetFloat(std::string_view key, float def = 0.0f) const;
    void SetBool(std::string_view key, bool value);
    bool GetBool(std::string_view key, bool def = false) const;
    void SetString(std::string_view key, std::string value);
    std::string GetString(std::string_view key, std::string def = "") const;

    bool HasKey(std::string_view key) const;
    Kind KindOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Commits the changes since the last save; true when there was nothing to write.
    bool Save();
    // Commits the changes since the last save without waiting for the disk; a store that
    // cannot save refuses it at once, as Save() does.
    void QueueSave();
    // Returns once every queued commit has ended.
    void WaitForSaves();
    // Replaces memory with what the file holds; false when the file could not be read.
    bool Reload();

    // Every key, in the order in which it was first written (a key deleted and written again
    // counts as new).
    std::vector<std::string> Keys() const;
    const std::filesystem::path& Path() const { return path_; }

    // Whether saves reach the file.
    bool Writable() const { return writable_; }
    // Whether the file was damaged when the store opened it (and, when writable, moved aside).
    bool FoundDamaged() const { return damaged_; }
    // Why the file was damaged or cannot be written; empty when neither.
    const std::string& Problem() const { return problem_; }
    // Saves that failed since the store was opened, refused ones included; waits for the
    // queued commits first.
    int FailedSaves();

  private:
    // Alternatives in the order of Kind, so that Kind is the index plus one.
    using Value = std::variant<int32_t, float, bool, std::string>;

    struct Entry {
        Value value;
        int64_t order = 0;
        bool dirty = false;
    };

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using EntryMap = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
    using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

    // What one commit writes: the changed entries, the removed keys, whether all went first.
    struct Changes {
        EntryMap entries;
        KeySet deleted;
        bool clearAll = false;
    };

    enum class OpenResult { Ready, Damaged, Unusable };

    void Open();
    OpenResult TryOpen(std::string& reason);
    OpenResult TryOpenOnce(std::string& reason);
    OpenResult Identify(bool& fresh, int64_t& version, std::string& reason);
    OpenResult SetUpWriting(bool fresh, int64_t version, std::string& reason);
    OpenResult CheckRowsTable(std::string& reason);
    OpenResult PrepareRows(std::string& reason);
    OpenResult Convert(std::string& reason);
    OpenResult PrepareStatements(std::string& reason);
    bool MoveAside(std::string& aside);
    void Close();
    int Exec(const char* sql, std::string& reason);
    int ReadAll(EntryMap& entries, int64_t& nextOrder, std::string& problem);
    int ReadRows(std::string& image);
    bool CanSave();
    Changes TakeChanges();
    // Marks a failed commit's changes as changes again, for the next save.
    void GiveBack(const Changes& changes);
    void GiveBackFailed();
    bool WriteChanges(const Changes& changes);
    bool KeepStored(std::string_view stored, const Changes& changes, std::string& problem);
    bool RefuseSave(std::string_view why);
    void Set(std::string_view key, Value value);
    const Value* Find(std::string_view key, Kind wanted) const;

    std::filesystem::path path_;
    Access access_;
    // How the file is open now: read-only when asked, or when it cannot be written. A file
    // opened read-only whose log index cannot be made (a read-only folder, a full disk) is read
    // as immutable, which needs no index.
    bool readOnly_ = false;
    bool immutable_ = false;
    bool writable_ = false;
    bool damaged_ = false;
    std::string problem_;
    std::atomic<int> failedSaves_ = 0;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    // Read-only access to a file of the earlier layout of a row per entry, which it cannot
    // convert, reads the rows each time.
    sqlite3_stmt* rows_ = nullptr;

    EntryMap entries_;
    // Keys removed since the last Save; a key written again leaves this set.
    KeySet deleted_;
    bool clearAll_ = false;
    // The record of every entry as the next commit writes it; kept to reuse its memory. Used
    // by one commit at a time.
    std::string image_;
    // Anything to write; Set() of the value an entry already holds leaves it unset.
    bool changed_ = false;
    int64_t nextOrder_ = 0;
    // The queued commits that failed, to be given back (guarded by failedMutex_).
    std::mutex failedMutex_;
    std::vector<Changes> failed_;
    // Started by the first queued commit; ended, after the commits it holds, before the file
    // is closed.
    std::unique_ptr<OrderedWriter> writer_;
};

}  // namespace mirewind::engine
