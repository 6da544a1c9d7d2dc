// The preference store's file: the input is the record of entries that the file's one row
// holds (key, kind, value and order of every entry, each field a tagged value; see
// PrefsStore.cpp), as a damaged disk or another program could leave it.
//
// Each input is written as that row of a store file in the memory scratch folder (every save
// of the store waits for the disk), straight through SQLite, and the store opens the file. A record
// it cannot read must be moved aside and the store must start empty; one it reads must answer every
// key through the getter of the kind the key holds, and keep answering the same after an entry is
// changed, the changes are saved and the file is read again.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "FuzzSupport.h"
#include "platform/engine/PrefsStore.h"

namespace {

namespace fs = std::filesystem;
using namespace mirewind;
using Kind = engine::PrefsStore::Kind;

// The layout the store makes for a new file; the record is the input.
constexpr const char* kSchema =
    "PRAGMA page_size = 2048;"
    "PRAGMA synchronous = OFF;"
    "PRAGMA journal_mode = WAL;"
    "CREATE TABLE prefs(id INTEGER PRIMARY KEY, entries BLOB NOT NULL);"
    "PRAGMA application_id = 1297567814;"
    "PRAGMA user_version = 2;";

void WriteStore(const fs::path& file, const uint8_t* data, size_t size) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        fuzz::Fail("cannot write a store file in the scratch folder");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO prefs VALUES(1, ?1)", -1, &insert, nullptr);
    sqlite3_bind_blob64(insert, 1, data, size, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE)
        fuzz::Fail("cannot write the record into the store file");
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void ReadEvery(const engine::PrefsStore& store) {
    for (const auto& key : store.Keys()) {
        switch (store.KindOf(key)) {
            case Kind::Int:
                store.GetInt(key);
                break;
            case Kind::Float:
                store.GetFloat(key);
                break;
            case Kind::Bool:
                store.GetBool(key);
                break;
            case Kind::String:
                store.GetString(key);
                break;
            case Kind::None:
                fuzz::Fail("a listed key holds no entry");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = fuzz::MemoryScratch() / "store";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.sqlite";
    WriteStore(file, data, size);

    engine::PrefsStore store(file);
    ReadEvery(store);
    const auto before = fuzz::StoreSnapshot(store);
    // A change saved beside the entries read; the rest of the record, entries the store could
    // not read included, is carried over by the save.
    store.SetInt("fuzz.saved", 1);
    if (!store.Save())
        fuzz::Fail("a store that opened cannot save");
    if (!store.Reload())
        fuzz::Fail("a store that saved cannot read its file again");
    ReadEvery(store);
    auto expected = before;
    std::erase_if(expected, [](const auto& entry) { return entry.first == "fuzz.saved"; });
    expected.emplace_back("fuzz.saved", int32_t{1});
    auto after = fuzz::StoreSnapshot(store);
    std::erase_if(after, [](const auto& entry) { return entry.first == "fuzz.saved"; });
    after.emplace_back("fuzz.saved", store.GetInt("fuzz.saved"));
    if (!fuzz::SameEntries(after, expected))
        fuzz::Fail("a save and a reload lost, changed or made up entries");
    return 0;
}
