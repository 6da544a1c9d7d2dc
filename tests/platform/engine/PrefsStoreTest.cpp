/*
 * Exercises PrefsStore, a store of typed values held in memory and saved to an SQLite file, and
 * checks results by reopening the file, querying it with plain SQLite or comparing its bytes. The
 * fixture gives a test its own temporary folder and a log capture, which is cleared before the
 * step whose messages matter. Three file layouts occur, told apart by user_version: 1 has a table
 * row per entry, 2 a single record in the table prefs, and 3 that record followed by 65 checksum
 * bytes. Helpers build older or damaged files by raw SQL or byte writes, so the store under test
 * meets content it would not write itself. The last test forks a child that commits in a loop,
 * kills it and checks that what it reported is on disk.
 */
#include "platform/engine/PrefsStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"

namespace mirewind::engine {
namespace {

namespace fs = std::filesystem;
using Kind = PrefsStore::Kind;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites part of a file in place, as a torn or scribbled write would.
void Scribble(const fs::path& file, size_t offset, const std::string& bytes) {
    // Opening for both in and out keeps the existing content; out alone would truncate the file,
    // and the bytes around the damaged range would be lost.
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs one or more statements on a connection of its own. sqlite3_open creates a missing file but
// not a missing folder, so the parent folder must exist. ASSERT_EQ needs a void function and
// returns from this one only: the caller goes on after a failure here.
void RunSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, and the check on rc comes after the
    // close, so a failing statement does not leave the connection open.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// One value of an SQL query on the file, as text; empty when there is no row.
std::string QueryText(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied into result first. An SQL NULL gives a null pointer and comes back as an
            // empty string, just like a missing row or a failed query.
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// A store file of the earlier layout, one table row per entry, as that version created it;
// `rows` are the VALUES of its entries(key, kind, value, ord).
void MakeRowsFile(const fs::path& file, const std::string& rows) {
    fs::create_directories(file.parent_path());
    // The page size has to be set before the switch to WAL, after which SQLite no longer changes
    // it. The value column has no declared type, so SQLite stores what it is given, and key and
    // ord accept values they cannot convert; UnreadableEntriesAreSkippedAndKept depends on this
    // for its bad rows.
    std::string sql =
        "PRAGMA page_size = 4096; PRAGMA journal_mode = WAL;"
        "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value,"
        " ord INTEGER NOT NULL) WITHOUT ROWID;"
        "PRAGMA application_id = 1297567814; PRAGMA user_version = 1;";
    // No rows leaves a valid but empty table; the INSERT has to be left out then, because VALUES
    // without a row is a syntax error.
    if (!rows.empty())
        sql += "INSERT INTO entries VALUES" + rows + ";";
    RunSql(file, sql.c_str());
}

// Lets floats be compared by bit pattern: -0.0f == 0.0f is true, while their bits differ in the
// sign. The memcpy avoids the undefined behaviour of reading a float through an integer pointer.
uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Shared base of the suites here. Only the temporary folder itself is made up front; the folder
// "saves" below it does not exist yet, so a test that simply constructs a PrefsStore on file_ also
// checks that the store creates its parent folder.
class PrefsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mirewind-prefs-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so it needs the string's
        // writable buffer, and dir_ is taken from pattern only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "saves" / "prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing out of the
        // teardown.
        fs::remove_all(dir_, ec);
    }

    // Name under which the store puts the n-th damaged file, next to the original: for n = 2 it is
    // prefs.db.damaged-2. The suffix is appended to the whole name and does not replace the
    // extension.
    fs::path Aside(int n) const {
        fs::path aside = file_;
        aside += ".damaged-" + std::to_string(n);
        return aside;
    }

    fs::path dir_;
    fs::path file_;
    // A fixture member, so it outlives the stores that tests create as locals. Counts include what
    // was logged since the start of the test or the last Clear().
    LogCapture log_;
};

// Saves one entry for each edge case of each kind, reopens the file and compares key order, kind
// and value. Expecting no warning or error at the end also shows that none of these values counts
// as unreadable.
TEST_F(PrefsStoreTest, EveryKindRoundTripsAcrossReopen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The explicit length 4 keeps the bytes after the embedded NUL; built from the literal alone,
    // the string would end after "a". The last byte, 0xff, is not valid UTF-8, so strings must be
    // kept as bytes.
    const std::string binary("a\0b\xff", 4);
    const std::string big(200000, 'x');
    // One entry to store. Only the member that belongs to kind is used, so the initialisers below
    // fill the ones before it with zeros.
    struct Case {
        std::string key;
        Kind kind;
        int32_t i = 0;
        float f = 0.0f;
        bool b = false;
        std::string s;
    };
    const std::vector<Case> cases = {
        {"int.max", Kind::Int, std::numeric_limits<int32_t>::max()},
        {"int.min", Kind::Int, std::numeric_limits<int32_t>::min()},
        {"int.zero", Kind::Int, 0},
        {"float.half", Kind::Float, 0, 0.5f},
        {"float.negzero", Kind::Float, 0, -0.0f},
        {"float.lowest", Kind::Float, 0, std::numeric_limits<float>::lowest()},
        {"float.denorm", Kind::Float, 0, std::numeric_limits<float>::denorm_min()},
        {"float.inf", Kind::Float, 0, -std::numeric_limits<float>::infinity()},
        {"float.nan", Kind::Float, 0, nan},
        {"bool.true", Kind::Bool, 0, 0.0f, true},
        {"bool.false", Kind::Bool, 0, 0.0f, false},
        {"text.empty", Kind::String, 0, 0.0f, false, ""},
        {"text.utf8", Kind::String, 0, 0.0f, false, "Davev Eve \xe2\x98\xa0 1,2,3"},
        {"text.bytes", Kind::String, 0, 0.0f, false, binary},
        {"text.big", Kind::String, 0, 0.0f, false, big},
        {"", Kind::Int, 0, 0.0f, false, ""},
        {std::string("key\0with nul", 12), Kind::Int, 12},
    };
    // Writes the whole table of cases, either as given or, with flip, with a different value of
    // the same kind under each key. c.i ^ 1 changes the lowest bit and so cannot overflow: the
    // largest int32_t becomes one less.
    auto write = [&](PrefsStore& store, bool flip) {
        for (const Case& c : cases) {
            switch (c.kind) {
                case Kind::Int:
                    store.SetInt(c.key, flip ? c.i ^ 1 : c.i);
                    break;
                case Kind::Float:
                    store.SetFloat(c.key, flip ? 1.0f : c.f);
                    break;
                case Kind::Bool:
                    store.SetBool(c.key, flip ? !c.b : c.b);
                    break;
                case Kind::String:
                    store.SetString(c.key, flip ? c.s + "~" : c.s);
                    break;
                case Kind::None:
                    break;
            }
        }
    };
    std::vector<std::string> order;
    for (const Case& c : cases)
        order.push_back(c.key);
    {
        // Saved once with other values first, so the second save must overwrite every entry.
        PrefsStore store(file_);
        write(store, true);
        ASSERT_TRUE(store.Save());
        write(store, false);
        ASSERT_TRUE(store.Save());
    }
    PrefsStore store(file_);
    // The second round of writes only overwrites existing keys, so the order is still that of the
    // first round, which is the order of cases.
    EXPECT_EQ(store.Keys(), order);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(store.HasKey(c.key));
        EXPECT_EQ(store.KindOf(c.key), c.kind);
        switch (c.kind) {
            case Kind::Int:
                // The defaults in these reads differ from the stored values, here -7, so an entry
                // that was lost or read as another kind cannot pass by returning its default.
                EXPECT_EQ(store.GetInt(c.key, -7), c.i);
                break;
            case Kind::Float:
                // NaN is unequal to itself and its exact bits are not promised, so only NaN-ness
                // is checked. The other floats are compared by bits, which tells -0.0f from 0.0f.
                if (std::isnan(c.f)) {
                    EXPECT_TRUE(std::isnan(store.GetFloat(c.key)));
                } else {
                    EXPECT_EQ(Bits(store.GetFloat(c.key, 9.0f)), Bits(c.f));
                }
                break;
            case Kind::Bool:
                EXPECT_EQ(store.GetBool(c.key, !c.b), c.b);
                break;
            case Kind::String:
                EXPECT_EQ(store.GetString(c.key, "default"), c.s);
                break;
            case Kind::None:
                break;
        }
    }
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.KindOf("missing"), Kind::None);
    EXPECT_EQ(store.GetInt("missing", 42), 42);
    EXPECT_EQ(store.GetString("missing", "none"), "none");
    EXPECT_EQ(log_.Count(LogLevel::Warning) + log_.Count(LogLevel::Error), 0u);
}

// Edits stay in memory until Save(). The test drops them in two ways: by Reload(), and by
// destroying the store, which must not save on its own.
TEST_F(PrefsStoreTest, UnsavedChangesAreLostOnReloadAndReopen) {
    auto change = [](PrefsStore& store) {
        store.SetInt("coins", 999);
        store.SetString("fresh", "never saved");
        store.DeleteKey("rank");
    };
    // Checks the saved state against each part of change: the overwritten coins is back at 10, the
    // added key is gone and the deleted rank has returned in its old place.
    auto expectSaved = [](const PrefsStore& store) {
        EXPECT_EQ(store.GetInt("coins"), 10);
        EXPECT_FALSE(store.HasKey("fresh"));
        EXPECT_EQ(store.GetInt("rank"), 3);
        EXPECT_EQ(store.Keys(), (std::vector<std::string>{"coins", "rank"}));
    };
    {
        PrefsStore store(file_);
        store.SetInt("coins", 10);
        store.SetInt("rank", 3);
        ASSERT_TRUE(store.Save());

        change(store);
        EXPECT_EQ(store.GetInt("coins"), 999);
        EXPECT_FALSE(store.HasKey("rank"));
        ASSERT_TRUE(store.Reload());
        expectSaved(store);

        change(store);
        // A pending DeleteAll() must be forgotten as well when the store ends; if the destructor
        // saved it, the reopened store would be empty.
        store.DeleteAll();
    }
    PrefsStore store(file_);
    expectSaved(store);
}

TEST_F(PrefsStoreTest, DeletesAreSaved) {
    {
        PrefsStore store(file_);
        for (const char* key : {"a", "b", "c", "d"})
            store.SetBool(key, true);
        ASSERT_TRUE(store.Save());
        store.DeleteKey("b");
        // Deleting a key that does not exist is allowed and must not make the following save fail.
        store.DeleteKey("never-there");
        ASSERT_TRUE(store.Save());
    }
    {
        PrefsStore store(file_);
        EXPECT_EQ(store.Keys(), (std::vector<std::string>{"a", "c", "d"}));
        store.DeleteAll();
        EXPECT_TRUE(store.Keys().empty());
        // "c" was a Bool in the saved file and is now written as an Int after DeleteAll(). The
        // file must end up with this one entry in its new kind, not with the old one beside it.
        store.SetInt("c", 5);
        ASSERT_TRUE(store.Save());
    }
    PrefsStore store(file_);
    EXPECT_EQ(store.Keys(), std::vector<std::string>{"c"});
    EXPECT_EQ(store.KindOf("c"), Kind::Int);
    EXPECT_EQ(store.GetInt("c"), 5);
}

TEST_F(PrefsStoreTest, KeysKeepTheOrderOfFirstWrite) {
    {
        PrefsStore store(file_);
        store.SetInt("a", 1);
        store.SetInt("b", 1);
        store.SetInt("c", 1);
        // Overwriting "a" keeps its first place; only a delete followed by a new write moves a key
        // to the end.
        store.SetInt("a", 2);
        ASSERT_TRUE(store.Save());
        // Written again after a delete, "b" is a new entry and goes last, also on disk.
        store.DeleteKey("b");
        store.SetString("b", "again");
        ASSERT_TRUE(store.Save());
    }
    PrefsStore store(file_);
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"a", "c", "b"}));
    // Written by a store that loaded its entries from disk: "d" must be placed after the loaded
    // ones, so numbering has to go on from the highest stored position and not start again.
    store.SetInt("d", 1);
    ASSERT_TRUE(store.Save());
    ASSERT_TRUE(store.Reload());
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"a", "c", "b", "d"}));
}

// Tries the twelve combinations of a stored kind and a different getter. The stored values are all
// some form of one, and the defaults are -5, -5.0f, false and "d", so a getter that converted
// between kinds would return something other than its default.
TEST_F(PrefsStoreTest, ReadingAnotherKindGivesTheDefaultAndWarns) {
    PrefsStore store(file_);
    store.SetInt("int", 1);
    store.SetFloat("float", 1.0f);
    store.SetBool("bool", true);
    store.SetString("string", "1");

    // A getter paired with the kind it reads; returnsDefault calls it with a default that differs
    // from what a conversion would give.
    struct Read {
        Kind kind;
        std::function<bool(const std::string&)> returnsDefault;
    };
    const std::vector<Read> reads = {
        {Kind::Int, [&](const std::string& key) { return store.GetInt(key, -5) == -5; }},
        {Kind::Float, [&](const std::string& key) { return store.GetFloat(key, -5.0f) == -5.0f; }},
        {Kind::Bool, [&](const std::string& key) { return store.GetBool(key, false) == false; }},
        {Kind::String, [&](const std::string& key) { return store.GetString(key, "d") == "d"; }},
    };
    for (const std::string key : {"int", "float", "bool", "string"}) {
        for (const Read& read : reads) {
            if (read.kind == store.KindOf(key))
                continue;
            SCOPED_TRACE(key + " read as kind " + std::to_string(static_cast<int>(read.kind)));
            log_.Clear();
            EXPECT_TRUE(read.returnsDefault(key));
            // The warning has to name the key in single quotes, so that each message can be traced
            // to its entry.
            EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'" + key + "'"));
        }
    }
    // A mismatched read changes nothing stored.
    EXPECT_EQ(store.GetInt("int"), 1);
    EXPECT_EQ(store.KindOf("bool"), Kind::Bool);
}

TEST_F(PrefsStoreTest, FailedSaveKeepsTheChangesForTheNextSave) {
    PrefsStore store(file_);
    store.SetInt("coins", 1);
    store.SetInt("rank", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("coins", 2);
    // The pending changes are one overwrite and one delete; both have to outlive the failed save.
    store.DeleteKey("rank");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the store's commit cannot start until
    // this connection ends its transaction. That makes the save fail without touching the file's
    // content.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    log_.Clear();
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, file_.string()));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // Nothing is set again before this call: it succeeds in writing coins = 2 and the delete only
    // because the failed save left them marked as changed.
    EXPECT_TRUE(store.Save());
    PrefsStore reopened(file_);
    EXPECT_EQ(reopened.GetInt("coins"), 2);
    EXPECT_FALSE(reopened.HasKey("rank"));
}

// Queued commits run on the store's writer thread.
class ThreadedPrefsStoreTest : public PrefsStoreTest {};

// Queues two commits that touch the same keys and checks that the later one wins, first after
// WaitForSaves() and then, for a third commit, after the destructor alone.
TEST_F(ThreadedPrefsStoreTest, QueuedCommitsReachTheFileInOrderAndTheEndWaitsForThem) {
    {
        PrefsStore store(file_);
        store.SetInt("coins", 1);
        store.SetInt("rank", 3);
        store.QueueSave();
        store.SetInt("coins", 2);
        store.DeleteKey("rank");
        store.SetString("name", "Mara");
        store.QueueSave();
        // Without this wait the reader could open the file before the writer thread has committed,
        // and see older values or none.
        store.WaitForSaves();
        PrefsStore reader(file_, PrefsStore::Access::ReadOnly);
        EXPECT_EQ(reader.GetInt("coins"), 2);
        EXPECT_FALSE(reader.HasKey("rank"));
        EXPECT_EQ(reader.GetString("name"), "Mara");
        EXPECT_EQ(store.FailedSaves(), 0);

        store.SetInt("coins", 5);
        // No wait follows. The store is destroyed right after queueing, so its destructor has to
        // finish this commit before it returns.
        store.QueueSave();
    }
    PrefsStore reopened(file_);
    EXPECT_EQ(reopened.GetInt("coins"), 5) << "the end waits for the queued commit";
    EXPECT_EQ(reopened.GetString("name"), "Mara");
}

// The queued counterpart of FailedSaveKeepsTheChangesForTheNextSave: QueueSave() has no result to
// check, so the failure shows in the log and in FailedSaves().
TEST_F(ThreadedPrefsStoreTest, AFailedQueuedCommitIsLoggedCountedAndWrittenByTheNextSave) {
    PrefsStore store(file_);
    store.SetInt("coins", 1);
    store.SetInt("rank", 1);
    ASSERT_TRUE(store.Save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    log_.Clear();
    store.SetInt("coins", 2);
    store.DeleteKey("rank");
    store.QueueSave();
    // The count is read with no WaitForSaves() before it, so this check relies on FailedSaves()
    // taking the queued commit's outcome into account.
    EXPECT_EQ(store.FailedSaves(), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, file_.string()));
    // No entry has changed since the queued commit, yet this save still has work to do and fails
    // on the same lock. Had the queue marked the changes as written, Save() would have found
    // nothing to write.
    EXPECT_FALSE(store.Save()) << "the failed commit's changes are not taken as written";
    EXPECT_EQ(store.FailedSaves(), 2);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    {
        PrefsStore reader(file_, PrefsStore::Access::ReadOnly);
        // Releasing the lock does not write the failed changes by itself; the file holds the old
        // value until the next save.
        EXPECT_EQ(reader.GetInt("coins"), 1);
    }

    EXPECT_TRUE(store.Save());
    PrefsStore reopened(file_);
    EXPECT_EQ(reopened.GetInt("coins"), 2);
    EXPECT_FALSE(reopened.HasKey("rank"));
}

// Both stores are opened before anything is saved. A store reads from its memory, so the writer's
// commit becomes visible to the reader only through Reload().
TEST_F(PrefsStoreTest, ReloadReadsWhatAnotherStoreSaved) {
    PrefsStore reader(file_);
    PrefsStore writer(file_);
    writer.SetInt("coins", 7);
    ASSERT_TRUE(writer.Save());
    EXPECT_FALSE(reader.HasKey("coins"));
    ASSERT_TRUE(reader.Reload());
    EXPECT_EQ(reader.GetInt("coins"), 7);
}

// Each case leaves something at the store's path that must not be read as preferences.
struct Damage {
    // Becomes the last part of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* name;
    // Must leave a file at the given path, whose parent folder already exists, and must have
    // closed it on return, because the test then reads its bytes.
    std::function<void(const fs::path&)> make;
};

class PrefsStoreDamageTest : public PrefsStoreTest, public ::testing::WithParamInterface<Damage> {};

// Writes a valid store for the damage cases to spoil. 300 entries with values of 40 characters
// make 12000 bytes of values alone, so the record does not fit in one 4096-byte page and there are
// later pages to overwrite.
void MakeStore(const fs::path& file) {
    PrefsStore store(file);
    for (int i = 0; i < 300; ++i)
        store.SetString("entry." + std::to_string(i), std::string(40, 'v'));
    ASSERT_TRUE(store.Save());
}

// The cases go from files that are not SQLite at all, through databases with the wrong content, to
// a proper database whose record is spoilt. The later ones pass SQLite's own checks, so only the
// store's checks on table, version and record can catch them.
const Damage kDamages[] = {
    {"Garbage", [](const fs::path& f) { WriteBytes(f, std::string(5000, '\x5a') + "end"); }},
    {"ShortGarbage", [](const fs::path& f) { WriteBytes(f, "not a db"); }},
    {"BrokenHeader",
     [](const fs::path& f) {
         MakeStore(f);
         // Wipes the first 16 bytes, where an SQLite file has its identifying header string; the
         // pages behind it stay intact.
         Scribble(f, 0, std::string(16, '\0'));
     }},
    {"BrokenPage",
     [](const fs::path& f) {
         MakeStore(f);
         // With pages of 4096 bytes this overwrites the second one completely. The header on the
         // first page still looks right, so the damage shows only once the content is read.
         Scribble(f, 4096, std::string(4096, '\x7e'));
     }},
    {"ForeignDatabase",
     [](const fs::path& f) { RunSql(f, "CREATE TABLE scores(x); INSERT INTO scores VALUES(1);"); }},
    {"OurMarksOtherTable",
     [](const fs::path& f) {
         // The application id and version are those of the row layout, but its table is missing:
         // matching marks alone must not make a file count as a store.
         RunSql(f,
                "CREATE TABLE other(x); PRAGMA application_id = 1297567814;"
                "PRAGMA user_version = 1;");
     }},
    {"OurMarksOtherTableOfTheSingleRecord",
     [](const fs::path& f) {
         RunSql(f,
                "CREATE TABLE other(x); PRAGMA application_id = 1297567814;"
                "PRAGMA user_version = 2;");
     }},
    {"LaterSchemaVersion",
     [](const fs::path& f) {
         MakeStore(f);
         // Normal saves set version 3. A higher number means a layout this code does not know, so
         // the file is set aside instead of being read or overwritten.
         RunSql(f, "PRAGMA user_version = 4;");
     }},
    {"RecordBreaksOff",
     [](const fs::path& f) {
         MakeStore(f);
         // Cuts three bytes off the end, inside the 65 checksum bytes, so the entries are complete
         // but the record stops too early.
         RunSql(f, "UPDATE prefs SET entries = substr(entries, 1, length(entries) - 3);");
     }},
    {"RecordOfUnknownTag",
     [](const fs::path& f) {
         MakeStore(f);
         // Puts a byte 09 in front, where the record's first tag is expected. Joining with ||
         // gives text, so the CAST is needed: without it the record would be refused for its type
         // and not for its tag.
         RunSql(f, "UPDATE prefs SET entries = CAST(x'09' || entries AS BLOB);");
     }},
    {"RecordNotABlob",
     [](const fs::path& f) {
         MakeStore(f);
         // The column now holds text instead of a blob, so the type has to be checked before the
         // bytes are parsed.
         RunSql(f, "UPDATE prefs SET entries = 'entries';");
     }},
    {"RecordMissing",
     [](const fs::path& f) {
         MakeStore(f);
         // The table is still there but has no row. That counts as damage, unlike an empty entries
         // table in the row layout, which is a valid empty store.
         RunSql(f, "DELETE FROM prefs;");
     }},
    {"RecordWithoutItsChecksum",
     [](const fs::path& f) {
         MakeStore(f);
         // Removes exactly the 65 checksum bytes but leaves version 3 in place. The same record
         // under version 2 is valid, so the version decides whether a checksum is required.
         RunSql(f, "UPDATE prefs SET entries = substr(entries, 1, length(entries) - 65);");
     }},
    {"RecordWithAByteChanged",
     [](const fs::path& f) {
         MakeStore(f);
         // A letter of a key: the record still parses, into other entries.
         RunSql(f,
                "UPDATE prefs SET entries = CAST(substr(entries, 1, 200) || 'X' ||"
                " substr(entries, 202) AS BLOB);");
     }},
    {"ChecksumWithADigitChanged",
     [](const fs::path& f) {
         MakeStore(f);
         RunSql(f,
                "UPDATE prefs SET entries = CAST(substr(entries, 1, length(entries) - 1) ||"
                " (CASE substr(entries, -1) WHEN '0' THEN '1' ELSE '0' END) AS BLOB);");
     }},
};

// A damaged file is renamed to the first free name with its bytes unchanged, the error names it,
// and the store works on with a new file at the old path.
TEST_P(PrefsStoreDamageTest, IsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(file_.parent_path());
    GetParam().make(file_);
    ASSERT_TRUE(fs::exists(file_));
    // An earlier copy that was moved aside must survive.
    WriteBytes(Aside(1), "older damage");
    // Taken before the store opens the file, so a store that altered the file before moving it
    // would be noticed.
    const std::string before = ReadBytes(file_);
    log_.Clear();
    {
        PrefsStore store(file_);
        EXPECT_TRUE(log_.Contains(LogLevel::Error, file_.string())) << "no error naming the file";
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_EQ(ReadBytes(Aside(1)), "older damage");
        // The name ending in 1 is already taken, so the number goes up to 2 instead of the earlier
        // copy being replaced.
        ASSERT_TRUE(fs::exists(Aside(2)));
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a
        // failure.
        EXPECT_TRUE(ReadBytes(Aside(2)) == before) << "the moved file differs from the damaged one";

        store.SetInt("coins", 3);
        EXPECT_TRUE(store.Save());
    }
    log_.Clear();
    PrefsStore store(file_);
    EXPECT_EQ(store.GetInt("coins"), 3);
    // The second opening finds the new file and not the damage again, so the error is reported
    // once.
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsStoreDamageTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PrefsStoreTest, UnreadableEntriesAreSkippedAndKept) {
    // Rows only another program could have written; the conversion to the single record must
    // carry every one of them over as it was stored.
    MakeRowsFile(file_,
                 "('good', 1, 1, 0), ('bad.kind', 9, 1, 1), ('bad.text-int', 1, 'seven', 5),"
                 "('bad.wide-int', 1, 4294967296, 6), ('bad.bool', 3, 2, 7),"
                 "('bad.float', 2, 1e300, 8), ('bad.string', 4, x'00', 9),"
                 "('bad.order', 1, 1, 'first'), (x'6b6579', 1, 1, 10)");
    // Why each is bad: 9 is no known kind, 'seven' is no integer, 4294967296 is 2 to the 32nd and
    // would become 0 in 32 bits, 2 is no bool, 1e300 exceeds the largest float of about 3.4e38,
    // x'00' is a blob and not text, and 'first' is no order number. The ninth row, whose key is a
    // blob, is checked separately because it has no key to name.
    const std::vector<std::string> bad = {"bad.kind",  "bad.text-int", "bad.wide-int", "bad.bool",
                                          "bad.float", "bad.string",   "bad.order"};
    log_.Clear();
    PrefsStore store(file_);
    EXPECT_EQ(store.Keys(), std::vector<std::string>{"good"});
    for (const std::string& key : bad)
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'" + key + "'")) << key;
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "key is not text"));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
    // Single unreadable entries do not make the file damaged: they give warnings, and the file
    // stays in place.
    EXPECT_FALSE(fs::exists(Aside(1)));

    // Saving other entries leaves them alone; writing or deleting such a key replaces it.
    store.SetInt("good", 2);
    store.SetBool("bad.bool", true);
    store.DeleteKey("bad.kind");
    ASSERT_TRUE(store.Save());
    log_.Clear();
    // Reload() parses the saved record again, so it repeats the warnings for the entries that were
    // carried over. bad.bool now holds a proper value and comes last as a new entry, and bad.kind
    // is gone.
    ASSERT_TRUE(store.Reload());
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"good", "bad.bool"}));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'bad.string'"));
    EXPECT_FALSE(log_.Contains("'bad.kind'"));

    // What was kept is still there, and still skipped, for the next process.
    store.SetInt("good", 3);
    ASSERT_TRUE(store.Save());
    log_.Clear();
    PrefsStore reopened(file_);
    EXPECT_EQ(reopened.Keys(), (std::vector<std::string>{"good", "bad.bool"}));
    EXPECT_EQ(reopened.GetInt("good"), 3);
    for (const std::string& key : bad) {
        // A warning is expected exactly when the entry is still kept as it was: for five of the
        // seven keys, not for bad.kind, which was deleted, nor for bad.bool, which was replaced.
        EXPECT_EQ(log_.Contains(LogLevel::Warning, "'" + key + "'"),
                  key != "bad.kind" && key != "bad.bool")
            << key;
    }
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "key is not text"));
}

TEST_F(PrefsStoreTest, FileOfTheEarlierLayoutOpensWithItsEntries) {
    // Rows in key order, entries in another: the order column decides. A NaN was stored as
    // NULL, and floats as doubles.
    MakeRowsFile(file_,
                 "('a.last', 4, 'text \xe2\x98\xa0', 40), ('b.first', 1, -2147483648, 3),"
                 "('c.float', 2, 0.25, 7), ('d.nan', 2, NULL, 8), ('e.bool', 3, 1, 9),"
                 "('f.empty', 4, '', 12)");
    log_.Clear();
    {
        PrefsStore store(file_);
        // Sorted by the last column: b.first 3, c.float 7, d.nan 8, e.bool 9, f.empty 12, a.last
        // 40. Reading the rows in key order would put a.last first.
        EXPECT_EQ(store.Keys(), (std::vector<std::string>{"b.first", "c.float", "d.nan", "e.bool",
                                                          "f.empty", "a.last"}));
        EXPECT_EQ(store.GetString("a.last"), "text \xe2\x98\xa0");
        EXPECT_EQ(store.GetInt("b.first"), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(store.GetFloat("c.float"), 0.25f);
        // The default 1.0f would come back if the NULL were taken for a missing or unreadable
        // entry.
        EXPECT_TRUE(std::isnan(store.GetFloat("d.nan", 1.0f)));
        EXPECT_EQ(store.KindOf("e.bool"), Kind::Bool);
        EXPECT_TRUE(store.GetBool("e.bool"));
        EXPECT_EQ(store.KindOf("f.empty"), Kind::String);
        EXPECT_EQ(log_.Count(LogLevel::Warning) + log_.Count(LogLevel::Error), 0u);

        // Converted for good: the old table is gone and the file keeps its page size.
        EXPECT_EQ(QueryText(file_, "PRAGMA user_version"), "3");
        EXPECT_EQ(QueryText(file_, "SELECT count(*) FROM sqlite_master WHERE name = 'entries'"),
                  "0");
        EXPECT_EQ(QueryText(file_, "PRAGMA page_size"), "4096");

        // A new entry still goes after every stored one.
        store.SetInt("0.new", 1);
        store.SetInt("b.first", 5);
        ASSERT_TRUE(store.Save());
    }
    PrefsStore store(file_);
    // "0.new" sorts before the other keys by name but was added last, so it needs a position above
    // the 40 of a.last. The overwritten b.first keeps its place.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"b.first", "c.float", "d.nan", "e.bool",
                                                      "f.empty", "a.last", "0.new"}));
    EXPECT_EQ(store.GetInt("b.first"), 5);
    EXPECT_EQ(store.GetFloat("c.float"), 0.25f);
    EXPECT_EQ(log_.Count(LogLevel::Warning) + log_.Count(LogLevel::Error), 0u);
    EXPECT_FALSE(fs::exists(Aside(1)));
}

// A version 2 file is read without complaint and left as it is; only a save adds the checksum and
// raises the version. This differs from the row layout, which is converted on opening.
TEST_F(PrefsStoreTest, RecordFromBeforeTheChecksumOpensAndTheNextSaveSealsIt) {
    {
        PrefsStore store(file_);
        store.SetInt("coins", 7);
        store.SetString("name", "a");
        ASSERT_TRUE(store.Save());
    }
    // As the version before the checksum left it: the same record without its seal.
    RunSql(file_,
           "UPDATE prefs SET entries = substr(entries, 1, length(entries) - 65);"
           "PRAGMA user_version = 2;");
    log_.Clear();
    {
        PrefsStore store(file_);
        EXPECT_EQ(store.GetInt("coins"), 7);
        EXPECT_EQ(store.GetString("name"), "a");
        EXPECT_EQ(log_.Count(LogLevel::Warning) + log_.Count(LogLevel::Error), 0u);
        // A missing checksum is normal at version 2 and must not be reported as damage, although
        // the same cut at version 3 is one of the damage cases.
        EXPECT_FALSE(store.FoundDamaged());
        EXPECT_EQ(QueryText(file_, "PRAGMA user_version"), "2") << "opening changed the file";

        store.SetInt("coins", 8);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(QueryText(file_, "PRAGMA user_version"), "3");
        // The checksum part is 65 bytes long: the tag byte 06 and 64 bytes after it. Counting 65
        // from the end therefore lands on the tag.
        EXPECT_EQ(QueryText(file_, "SELECT hex(substr(entries, -65, 1)) FROM prefs"), "06");
    }
    PrefsStore store(file_);
    EXPECT_EQ(store.GetInt("coins"), 8);
    EXPECT_EQ(store.GetString("name"), "a");
    EXPECT_EQ(log_.Count(LogLevel::Warning) + log_.Count(LogLevel::Error), 0u);
    EXPECT_FALSE(fs::exists(Aside(1)));
}

// A command that only looks opens the file read-only: every layout reads, nothing is created,
// converted, sealed or moved, and a save is refused.
TEST_F(PrefsStoreTest, ReadOnlyAccessReadsEveryLayoutAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // One case for each layout, with versions 3, 2 and 1 in this order, all holding the single
    // entry coins = 7.
    const Case cases[] = {
        {"sealed",
         [](const fs::path& f) {
             PrefsStore store(f);
             store.SetInt("coins", 7);
             ASSERT_TRUE(store.Save());
         }},
        {"before the checksum",
         [](const fs::path& f) {
             {
                 PrefsStore store(f);
                 store.SetInt("coins", 7);
                 ASSERT_TRUE(store.Save());
             }
             RunSql(f,
                    "UPDATE prefs SET entries = substr(entries, 1, length(entries) - 65);"
                    "PRAGMA user_version = 2;");
         }},
        {"a row per entry", [](const fs::path& f) { MakeRowsFile(f, "('coins', 1, 7, 0)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, including any file moved aside, so the checks below
        // see only the current case.
        fs::remove_all(dir_);
        fs::create_directories(file_.parent_path());
        c.make(file_);
        const std::string before = ReadBytes(file_);
        // Kept for the comparison after the store has gone. The row layout is the telling case: a
        // writable store would turn its 1 into 3.
        const std::string version = QueryText(file_, "PRAGMA user_version");
        log_.Clear();
        {
            PrefsStore store(file_, PrefsStore::Access::ReadOnly);
            EXPECT_EQ(store.GetInt("coins"), 7);
            EXPECT_EQ(store.Keys(), std::vector<std::string>{"coins"});
            EXPECT_FALSE(store.Writable());
            EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
            ASSERT_TRUE(store.Reload());
            EXPECT_EQ(store.GetInt("coins"), 7);
            // Setting a value still works in memory. The refusal comes at Save(), which logs the
            // reason and counts as a failed save.
            store.SetInt("coins", 9);
            EXPECT_FALSE(store.Save());
            EXPECT_TRUE(log_.Contains(LogLevel::Error, "opened read-only"));
            EXPECT_EQ(store.FailedSaves(), 1);
        }
        EXPECT_TRUE(ReadBytes(file_) == before) << "the file changed";
        EXPECT_EQ(QueryText(file_, "PRAGMA user_version"), version);
        EXPECT_FALSE(fs::exists(Aside(1)));
    }

    // A store that is not there is not made.
    const fs::path missing = dir_ / "elsewhere" / "prefs.db";
    PrefsStore store(missing, PrefsStore::Access::ReadOnly);
    EXPECT_TRUE(store.Keys().empty());
    // Not even the parent folder may appear, although a writable store creates it.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

// The counterpart of IsMovedAsideAndTheStoreStartsEmpty for read-only access: the damage is logged
// and can be asked for through FoundDamaged() and Problem(), but the file keeps its name and its
// bytes.
TEST_F(PrefsStoreTest, ReadOnlyAccessReportsADamagedFileAndLeavesItWhereItIs) {
    const std::vector<std::pair<const char*, std::function<void()>>> damages = {
        {"garbage", [&] { WriteBytes(file_, std::string(5000, '\x5a')); }},
        {"a byte changed",
         [&] {
             MakeStore(file_);
             RunSql(file_,
                    "UPDATE prefs SET entries = CAST(substr(entries, 1, 200) || 'X' ||"
                    " substr(entries, 202) AS BLOB);");
         }},
    };
    for (const auto& [name, make] : damages) {
        SCOPED_TRACE(name);
        fs::remove_all(dir_);
        fs::create_directories(file_.parent_path());
        make();
        const std::string before = ReadBytes(file_);
        log_.Clear();
        {
            PrefsStore store(file_, PrefsStore::Access::ReadOnly);
            EXPECT_TRUE(store.FoundDamaged());
            EXPECT_FALSE(store.Problem().empty());
            // With a byte changed, most of the record could still be parsed. No entry of it is
            // offered, since a failed checksum says nothing about which entry is wrong.
            EXPECT_TRUE(store.Keys().empty());
            EXPECT_TRUE(log_.Contains(LogLevel::Error, file_.string() + " is damaged"));
        }
        EXPECT_TRUE(ReadBytes(file_) == before) << "the file changed";
        EXPECT_FALSE(fs::exists(Aside(1)));
    }
}

// A table without rows is a valid empty store. It must convert and take new entries, not be
// treated as damage.
TEST_F(PrefsStoreTest, EmptyFileOfTheEarlierLayoutOpens) {
    MakeRowsFile(file_, "");
    {
        PrefsStore store(file_);
        EXPECT_TRUE(store.Keys().empty());
        store.SetInt("coins", 1);
        ASSERT_TRUE(store.Save());
    }
    PrefsStore store(file_);
    EXPECT_EQ(store.GetInt("coins"), 1);
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

// Each save writes what its own store changed and nothing else, also when another store on
// the same file committed in between.
TEST_F(PrefsStoreTest, StoresSharingAFileKeepEachOthersEntries) {
    PrefsStore first(file_);
    PrefsStore second(file_);
    first.SetInt("first.only", 1);
    first.SetInt("shared", 1);
    ASSERT_TRUE(first.Save());
    // The second store has never seen the first one's entries.
    second.SetInt("second.only", 2);
    // This store has "first.only" and "shared" neither in memory nor among its changes. A save
    // that wrote the whole memory over the record would drop both, so the changes have to be
    // merged into what the file holds at that moment.
    ASSERT_TRUE(second.Save());

    ASSERT_TRUE(second.Reload());
    EXPECT_EQ(second.GetInt("shared"), 1);
    first.SetInt("shared", 3);
    ASSERT_TRUE(first.Save());
    // The second store's "shared" is out of date but unchanged: it is not written back.
    second.SetInt("second.only", 4);
    second.DeleteKey("first.only");
    ASSERT_TRUE(second.Save());

    PrefsStore third(file_);
    // Each store numbered its own entries from 0: "second.only" came first in its store.
    EXPECT_EQ(third.Keys(), (std::vector<std::string>{"second.only", "shared"}));
    EXPECT_EQ(third.GetInt("shared"), 3);
    EXPECT_EQ(third.GetInt("second.only"), 4);

    // Clearing applies to the whole file when saved. It also removes "second.only", which this
    // store neither set nor reloaded, and the entry written after the clear remains.
    first.DeleteAll();
    first.SetString("after.clear", "x");
    ASSERT_TRUE(first.Save());
    ASSERT_TRUE(third.Reload());
    EXPECT_EQ(third.Keys(), std::vector<std::string>{"after.clear"});
}

// The file goes bad while a store is open on it. Reload() and Save() must both fail, the unsaved
// value must stay in memory and the file must be left for the next opening to judge.
TEST_F(PrefsStoreTest, RecordDamagedWhileOpenFailsReloadAndSaveWithoutLoss) {
    PrefsStore store(file_);
    store.SetInt("coins", 1);
    ASSERT_TRUE(store.Save());
    RunSql(file_, "UPDATE prefs SET entries = substr(entries, 1, length(entries) - 1);");

    store.SetInt("coins", 2);
    log_.Clear();
    EXPECT_FALSE(store.Reload());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, file_.string()));
    // A failed Reload() must not have emptied or replaced the entries first: the unsaved 2 is
    // still there, not the saved 1.
    EXPECT_EQ(store.GetInt("coins"), 2);

    log_.Clear();
    // Save() reports the broken record too, because it has to read the stored entries in order to
    // merge its changes into them. It stops there instead of replacing what it cannot read.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "breaks off"));
    EXPECT_EQ(store.GetInt("coins"), 2);
    // Nothing was written over the damaged record.
    log_.Clear();
    PrefsStore reopened(file_);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "breaks off"));
    EXPECT_TRUE(fs::exists(Aside(1)));
}

// The store stays usable as plain memory when its file cannot be opened: setting and reading work,
// while Save() and Reload() return false and log an error.
TEST_F(PrefsStoreTest, UnusablePathKeepsEntriesInMemory) {
    fs::create_directories(dir_);
    WriteBytes(dir_ / "blocker", "a file where a folder should be");
    fs::create_directories(dir_ / "folder");
    // The first path lies below a regular file, so its folder cannot be created; the second is
    // itself a folder; the third is empty.
    const std::vector<fs::path> paths = {dir_ / "blocker" / "prefs.db", dir_ / "folder", ""};
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.string());
        log_.Clear();
        PrefsStore store(path);
        EXPECT_TRUE(log_.Contains(LogLevel::Error, path.string()));
        EXPECT_EQ(store.Path(), path);
        store.SetInt("coins", 4);
        EXPECT_EQ(store.GetInt("coins"), 4);
        log_.Clear();
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(log_.Contains(LogLevel::Error, path.string()));
        EXPECT_FALSE(store.Reload());
        EXPECT_EQ(store.GetInt("coins"), 4);
    }
    EXPECT_EQ(ReadBytes(dir_ / "blocker"), "a file where a folder should be");
    // A folder at the store's path is not treated as a damaged file: it is not moved aside, and
    // nothing is put into it.
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

// The child of the crash test: commits generation after generation of a set of entries and
// reports each generation on the pipe once Save() has returned. It never returns.
constexpr int kGenerationEntries = 24;

// Each generation writes one number into 26 entries in a single commit, so entries that differ
// after a kill would show a commit that was only partly applied.
[[noreturn]] void CommitGenerations(const fs::path& file, int reportFd) {
    PrefsStore store(file);
    // Goes on from what the previous child left in the file. The numbers therefore keep rising
    // over the rounds, and the parent can compare them across kills.
    int32_t generation = store.GetInt("gen.0");
    for (;;) {
        ++generation;
        for (int i = 0; i < kGenerationEntries; ++i) {
            store.SetInt("gen." + std::to_string(i), generation);
        }
        store.SetString("gen.text", std::to_string(generation));
        store.SetFloat("gen.float", static_cast<float>(generation));
        // The order matters: a generation is reported only after Save() has returned true, so a
        // number the parent has read must be on disk. The different exit codes tell a failed save
        // from a failed report. _exit skips the exit handlers and buffered output that the child
        // inherited from the test process.
        if (!store.Save())
            _exit(3);
        if (write(reportFd, &generation, sizeof generation) != sizeof generation)
            _exit(4);
    }
}

// Reads the next report; empty once the child is gone. The poll limit only turns a hung child
// into a failure instead of a hung test.
std::optional<int32_t> ReadReport(int fd) {
    int32_t generation = 0;
    size_t got = 0;
    // read may return fewer bytes than asked for, so the bytes are collected until the number is
    // complete. An incomplete one at the end of the pipe is dropped.
    while (got < sizeof generation) {
        pollfd ready{fd, POLLIN, 0};
        // Zero means that the 60000 milliseconds ran out. A poll that fails returns -1 and goes on
        // to read, which then reports the error or the data itself.
        if (poll(&ready, 1, 60000) == 0) {
            ADD_FAILURE() << "no report from the child within a minute";
            return std::nullopt;
        }
        ssize_t n = read(fd, reinterpret_cast<char*>(&generation) + got, sizeof generation - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the pipe, which comes only when every copy of its write end is
        // closed.
        if (n <= 0)
            return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return generation;
}

TEST_F(PrefsStoreTest, CommitSurvivesKillAtAnyPoint) {
    // Carried over from round to round as the lowest generation the file may hold.
    int32_t reported = 0;
    for (int killAfter : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89}) {
        SCOPED_TRACE("killed after " + std::to_string(killAfter) + " reports");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The store of the previous round ended with the loop body, so no store of this test is
        // open here. SQLite connections must not be carried across a fork.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            CommitGenerations(file_, fds[1]);
        }
        // The parent has to give up its copy of the write end. Otherwise the pipe would not end
        // with the child, and the draining loop below would wait for the poll limit.
        close(fds[1]);
        for (int seen = 0; seen < killAfter; ++seen) {
            std::optional<int32_t> generation = ReadReport(fds[0]);
            // The child stopped early. The loop only ends here; the status check further down
            // fails the test and shows the exit code.
            if (!generation)
                break;
            reported = *generation;
        }
        // The child does not wait for its reports to be read, so by now it may be anywhere in a
        // later commit. The differing report counts vary that point and the size of the history.
        kill(child, SIGKILL);
        int status = 0;
        // Once the child has been collected no further report can arrive, so the loop below sees
        // everything left in the pipe and then its end.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Reports the child wrote before it died still count as committed.
        while (std::optional<int32_t> generation = ReadReport(fds[0]))
            reported = *generation;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself, exit status " << WEXITSTATUS(status);

        log_.Clear();
        PrefsStore store(file_);
        EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
        const int32_t stored = store.GetInt("gen.0");
        // At most the one commit that finished before the child could report it.
        EXPECT_GE(stored, reported);
        // The child reports after each commit, so at most one can be unreported. If 5 was the last
        // report and the kill came between Save() and write for generation 6, the file holds 6.
        EXPECT_LE(stored, reported + 1);
        // Entry 0 gave the value of stored; the other 23, the text and the float must agree with
        // it, which shows that a commit is applied completely or not at all.
        for (int i = 1; i < kGenerationEntries; ++i) {
            EXPECT_EQ(store.GetInt("gen." + std::to_string(i)), stored) << "entry " << i;
        }
        EXPECT_EQ(store.GetString("gen.text"), std::to_string(stored));
        EXPECT_EQ(store.GetFloat("gen.float"), static_cast<float>(stored));
        // The 24 numbered entries plus gen.text and gen.float make 26, so no key has been lost or
        // doubled.
        EXPECT_EQ(store.Keys().size(), static_cast<size_t>(kGenerationEntries + 2));
        // The next child starts from the stored value, which can be one above the last report.
        // Taking it over keeps both limits right even if that child gives no report before it
        // dies.
        reported = stored;
    }
    // No round left a file that the store took for damaged, which a half-written commit could
    // otherwise have caused.
    EXPECT_FALSE(fs::exists(Aside(1)));
}

}  // namespace
}  // namespace mirewind::engine
