// Bad stored data: entries of the progress record of the wrong kind or with absurd values,
// damaged number lists and mission text, and save files that are not what a save writes. Each
// is read without a crash, with the log line its reader names, and the game's screens then
// run on what was read. (tests/core/PlayerDataTest.cpp and
// tests/platform/framework/SaveSystemTest.cpp hold the ordinary damage: a stray letter in a
// list, cut-off text, a save of another format.)

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"
#include "platform/engine/bundle/DownloadCache.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/Variables.h"
#include "platform/runner/ConsumableDatabase.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::PrefsStore;
using Kind = PrefsStore::Kind;

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

fs::path MakeFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "no temp folder";
    return pattern;
}

// A store of its own; Edit() commits changes to it from one run, Play() starts the next run
// with the game's settings and content, as a player reopening the game would.
class StoredRecordTest : public ::testing::Test {
  protected:
    StoredRecordTest() {
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
    }
    ~StoredRecordTest() override {
        rt_.reset();
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    engine::Settings GameSettings() const {
        engine::Settings s;
        EXPECT_TRUE(s.Load(fs::path(MIREWIND_SOURCE_DIR) / "config" / "settings.json"));
        s.Set("content.folder", (fs::path(MIREWIND_SOURCE_DIR) / "content").string());
        s.Set("store.path", (folder_ / "prefs.sqlite").string());
        s.Set("saves.folder", (folder_ / "saves").string());
        s.Set("cache.folder", (folder_ / "cache").string());
        return s;
    }

    // A new save in place of what the store held, then `edit` on its entries, committed; the
    // record is forgotten after.
    void Edit(const std::function<void(PrefsStore&)>& edit) {
        rt_.reset();
        PlayerData::Forget();
        rt_ = std::make_unique<engine::Runtime>(GameSettings());
        PlayerData::NewSave();
        edit(rt_->Prefs());
        ASSERT_TRUE(rt_->Prefs().Save());
        rt_.reset();
        PlayerData::Forget();
    }

    // The next run: reads the record as the game does and answers it.
    PlayerData& Play() {
        rt_.reset();
        PlayerData::Forget();
        runner::ConsumableDatabase::ResetIndex();
        rt_ = std::make_unique<engine::Runtime>(GameSettings());
        log_.Clear();
        return PlayerData::Create();
    }

    // What the game does with a record besides showing it: ranks, missions, purchases (of a
    // kind it knows and one it does not), scores, and a save of the result.
    void UseEveryPart(PlayerData& pd) {
        (void)pd.GetRankUpExp();
        (void)pd.GetRankupCoins();
        (void)pd.GetRankupPremiums();
        (void)pd.AnyMissionComplete();
        for (const auto& mission : pd.missions) {
            (void)mission->GetProgressValue();
            (void)mission->isComplete();
            (void)mission->GetMissionDesc();
        }
        if (!pd.missions.empty())
            pd.ClaimMission(pd.missions.front());
        for (auto& mission : pd.missions)
            mission->Next();
        for (auto type :
             {runner::ConsumableType::COIN_MAG, static_cast<runner::ConsumableType>(99)}) {
            pd.Add(type);
            pd.Consume(type);
        }
        (void)pd.GetWeaponLevel("pistol");
        pd.InsertScore(kMax, pd.previousName);
        pd.InsertScore(kMin, "");
        (void)pd.GetScorePlace(0);
        EXPECT_TRUE(pd.Save());
    }

    // The game's screens, each for two seconds of game time, on whatever the record holds.
    void RunTheScreens() {
        for (const char* scene : {"Title", "Entrance", "Shop", "Missions", "MainStage"}) {
            SCOPED_TRACE(scene);
            ASSERT_TRUE(rt_->Scenes().LoadNow(scene))
                << testing::PrintToString(rt_->Loader().LastErrors());
            rt_->RunSeconds(2.0f);
        }
    }

    fs::path folder_ = MakeFolder("mirewind-bad-record");
    engine::LogCapture log_;
    std::unique_ptr<engine::Runtime> rt_;
};

// Every entry a new save writes, stored as another kind: the store warns and names it, the
// record reads the getter's default there and everything else as stored.
TEST_F(StoredRecordTest, EveryEntryStoredAsAnotherKindReadsAsTheDefaultWithAWarning) {
    Edit([](PrefsStore&) {});
    std::vector<std::pair<std::string, Kind>> entries;
    {
        engine::Runtime rt(GameSettings());
        for (const auto& key : rt.Prefs().Keys())
            entries.emplace_back(key, rt.Prefs().KindOf(key));
    }
    ASSERT_GE(entries.size(), 33u);
    for (const auto& [key, kind] : entries) {
        SCOPED_TRACE(key);
        Edit([&, key = key, kind = kind](PrefsStore& s) {
            s.SetInt("premium", 77);
            if (key == "premium")
                s.SetString("premium", "77");
            else if (kind == Kind::String)
                s.SetInt(key, 7);
            else if (kind == Kind::Bool)
                s.SetInt(key, 1);
            else
                s.SetString(key, "12");
        });
        PlayerData& pd = Play();
        // The version of the layout is written for later versions to read; this one does not.
        if (key != "s_Version") {
            EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'" + key + "' holds"));
        }
        if (key != "premium") {
            EXPECT_EQ(pd.premium, 77);
        }
        UseEveryPart(pd);
    }
}

// Numbers at the ends of their range, and floats that are no numbers at all, in every numeric
// entry at once; the lists hold the same, and missions of types and levels no save writes.
TEST_F(StoredRecordTest, AbsurdNumbersReadAndTheGameRunsOnThem) {
    struct Case {
        const char* what;
        int number;
        float real;
    };
    const Case cases[] = {
        {"the largest numbers", kMax, kInf},
        {"the smallest numbers", kMin, -kInf},
        {"minus one and no number", -1, kNaN},
        {"zero and the largest float", 0, std::numeric_limits<float>::max()},
    };
    const std::string n = std::to_string(kMax);
    const std::string m = std::to_string(kMin);
    const std::string missions = fmt::format(
        R"({{"missionList":[)"
        R"({{"type":{0},"currentLevel":{0},"countMax":{1},"progress":{0},"rewardCoin":{0},)"
        R"("rewardExp":{0}}},{{"type":-1,"currentLevel":{1},"countMax":0}},)"
        R"({{"type":5,"currentLevel":{0}}},{{"type":6,"currentLevel":{0}}},)"
        R"({{"type":7,"currentLevel":{1}}},{{"type":8,"currentLevel":{0}}}]}})",
        kMax, kMin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Edit([&](PrefsStore& s) {
            for (const auto& key : s.Keys()) {
                if (key == "s_Version")
                    continue;
                if (s.KindOf(key) == Kind::Int)
                    s.SetInt(key, c.number);
                else if (s.KindOf(key) == Kind::Float)
                    s.SetFloat(key, c.real);
            }
            s.SetString("consumablesKeys", n + "," + m + ",-1,0,5,99");
            s.SetString("consumablesValues", n + "," + m + ",-1,0," + n + "," + m);
            s.SetString("weaponLevelsKeys", ",pistol,,\x01,../../etc/passwd");
            s.SetString("weaponLevelsValues", n + "," + m + ",0,-1," + n);
            s.SetString("characters", ",,,");
            s.SetString("themes", "");
            s.SetString("weapons", std::string(10000, ','));
            s.SetString("usedWeapon", std::string(10000, 'w'));
            s.SetString("previousName", std::string("a\0b", 3));
            s.SetString("missions", missions);
        });
        PlayerData& pd = Play();
        EXPECT_EQ(pd.coins, c.number);
        EXPECT_EQ(pd.missions.size(), 6u);
        UseEveryPart(pd);
        RunTheScreens();
    }
}

// Damaged number lists and mission text beyond the stray letters the record's own tests use:
// each reads that one list or map as empty, with the warning naming the entry.
TEST_F(StoredRecordTest, DamagedListsAndMissionTextReadAsEmptyWithAWarning) {
    struct Case {
        const char* key;
        std::string text;
    };
    const Case cases[] = {
        {"consumablesKeys", "2147483648"},
        {"consumablesKeys", "-2147483649"},
        {"consumablesKeys", "0x10"},
        {"consumablesKeys", "1e3"},
        {"consumablesKeys", "+-1"},
        {"consumablesKeys", std::string{'1', '\0', '2'}},
        {"consumablesValues", ","},
        {"consumablesValues", "1;2"},
        {"weaponLevelsValues", "\xff\xfe"},
        {"weaponLevelsValues", std::string(100000, '9')},
        {"missions", std::string(100000, '[') + std::string(100000, ']')},
        {"missions",
         R"({"missionList":)" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"missions", R"({"missionList":[{"desc":)" + std::string(100000, '[') +
                         std::string(100000, ']') + "}]}"},
        {"missions", R"({"missionList":[{"type":1e308}]})"},
        {"missions", R"({"missionList":[{"type":-9223372036854775809}]})"},
        {"missions", R"({"missionList":[{"currentLevel":true}]})"},
        {"missions", "{\"missionList\":[{\"desc\":\"\xff\"}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text.substr(0, 60));
        Edit([&](PrefsStore& s) {
            s.SetString("consumablesKeys", "1,4");
            s.SetString("consumablesValues", "2,3");
            s.SetString("weaponLevelsValues", "1");
            s.SetString(c.key, c.text);
        });
        PlayerData& pd = Play();
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'" + std::string(c.key) + "' is damaged"));
        const std::string entry = c.key;
        EXPECT_EQ(pd.consumables.empty(), entry.starts_with("consumables"));
        EXPECT_EQ(pd.weaponLevels.empty(), entry.starts_with("weaponLevels"));
        EXPECT_EQ(pd.missions.empty(), entry == "missions");
        UseEveryPart(pd);
    }
}

// Long but sound lists read whole.
TEST_F(StoredRecordTest, ListsOfTwentyThousandEntriesRead) {
    std::string keys;
    std::string values;
    std::string missions = R"({"missionList":[)";
    for (int i = 0; i < 20000; ++i) {
        keys += (i ? "," : "") + std::to_string(i);
        values += (i ? "," : "") + std::to_string(kMax - i);
        missions += (i ? "," : "") + std::string(R"({"type":7,"countMax":1})");
    }
    missions += "]}";
    Edit([&](PrefsStore& s) {
        s.SetString("consumablesKeys", keys);
        s.SetString("consumablesValues", values);
        s.SetString("weaponLevelsKeys", keys);
        s.SetString("weaponLevelsValues", values);
        s.SetString("characters", keys);
        s.SetString("missions", missions);
    });
    PlayerData& pd = Play();
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(pd.consumables.size(), 20000u);
    EXPECT_EQ(pd.weaponLevels.size(), 20000u);
    EXPECT_EQ(pd.characters.size(), 20000u);
    EXPECT_EQ(pd.missions.size(), 20000u);
    ASSERT_TRUE(rt_->Scenes().LoadNow("Missions"));
    rt_->RunSeconds(1.0f);
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every entry of a store, with its kind and value, as one text to compare.
std::string Dump(const PrefsStore& store) {
    std::string text;
    for (const auto& key : store.Keys()) {
        text += key + "=";
        switch (store.KindOf(key)) {
            case Kind::Int:
                text += "i" + std::to_string(store.GetInt(key));
                break;
            case Kind::Float:
                text += fmt::format("f{}", store.GetFloat(key));
                break;
            case Kind::Bool:
                text += store.GetBool(key) ? "true" : "false";
                break;
            case Kind::String:
                text += "s" + store.GetString(key);
                break;
            case Kind::None:
                break;
        }
        text += "\n";
    }
    return text;
}

// The stored record of entries as its bytes lie in the file.
std::string StoredRecord(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string record;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT entries FROM prefs WHERE id = 1", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            record.assign(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return record;
}

// A progress record as a session leaves it, then one byte of its file changed, again and again:
// every byte of the file turned into its complement, and the bytes of the record into seeded
// other values. What the next run reads is the record as it was saved, or the file is found
// damaged, moved aside and replaced; changed entries are never read as sound ones.
class ChangedByteTest : public StoredRecordTest {
  protected:
    fs::path Store() const { return folder_ / "prefs.sqlite"; }

    // The saved file with the byte at `offset` replaced, alone in the folder.
    void Lay(const std::string& bytes, size_t offset, char value) {
        for (const auto& entry : fs::directory_iterator(folder_))
            fs::remove_all(entry.path());
        std::string changed = bytes;
        changed[offset] = value;
        WriteBytes(Store(), changed);
    }

    void SaveARecord() {
        Edit([](PrefsStore& s) {
            s.SetInt("coins", 1234);
            s.SetInt("clearedStageCount", 3);
            s.SetFloat("musicVolume", 0.75f);
        });
        ASSERT_FALSE(fs::exists(folder_ / "prefs.sqlite-wal")) << "the record is not in the file";
        saved_ = ReadBytes(Store());
        record_ = StoredRecord(Store());
        ASSERT_FALSE(record_.empty());
        recordAt_ = saved_.find(record_);
        ASSERT_NE(recordAt_, std::string::npos) << "the record is not in one piece in the file";
        PrefsStore store(Store(), PrefsStore::Access::ReadOnly);
        expected_ = Dump(store);
    }

    std::string saved_;
    std::string record_;
    size_t recordAt_ = 0;
    std::string expected_;
};

TEST_F(ChangedByteTest, EveryByteOfTheFileChangedReadsAsSavedOrIsFoundDamaged) {
    SaveARecord();
    // Thousands of damage reports; the capture still sees them.
    engine::Log::SetConsoleEnabled(false);
    struct Console {
        ~Console() { engine::Log::SetConsoleEnabled(true); }
    } console;
    struct Tally {
        int tries = 0;
        int damaged = 0;
        int unchanged = 0;
    };
    Tally file, record;
    auto attempt = [&](size_t offset, char value, Tally& tally) {
        Lay(saved_, offset, value);
        log_.Clear();
        // Read-only, the store finds damage by the same checks and spares the disk the new
        // store that replaces a damaged one (the next test moves them aside).
        PrefsStore store(Store(), PrefsStore::Access::ReadOnly);
        ++tally.tries;
        if (store.FoundDamaged()) {
            ++tally.damaged;
            EXPECT_TRUE(log_.Contains(LogLevel::Error, "is damaged")) << "byte " << offset;
            EXPECT_TRUE(store.Keys().empty()) << "byte " << offset;
            return;
        }
        const std::string read = Dump(store);
        EXPECT_EQ(read, expected_)
            << "byte " << offset << " changed to " << static_cast<int>(static_cast<uint8_t>(value))
            << " read back as other entries, without a warning";
        ++tally.unchanged;
    };
    for (size_t offset = 0; offset < saved_.size(); ++offset)
        attempt(offset, static_cast<char>(~saved_[offset]),
                offset - recordAt_ < record_.size() ? record : file);
    std::mt19937 draw(0x5EED);
    std::uniform_int_distribution<int> other(1, 255);
    for (size_t i = 0; i < record_.size(); ++i)
        attempt(recordAt_ + i, static_cast<char>(saved_[recordAt_ + i] ^ other(draw)), record);

    // Inside the record every change is found; outside it SQLite's own checks find some, and
    // the rest are bytes no read uses.
    EXPECT_EQ(record.damaged, record.tries);
    std::cout << fmt::format(
        "changed bytes: record {} bytes, {} changes, {} found damaged; rest of the {}-byte "
        "file {} changes, {} found damaged, {} read as saved\n",
        record_.size(), record.tries, record.damaged, saved_.size(), file.tries, file.damaged,
        file.unchanged);
}

// The game's side of it: a changed byte in the record, where a key ("musicVolume"), a number or
// the mission list is stored, is logged, moved aside and replaced by a new save that the game
// plays on, at each of 60 places.
TEST_F(ChangedByteTest, AChangedRecordIsLoggedMovedAsideAndTheGameMakesANewSave) {
    SaveARecord();
    std::vector<size_t> offsets = {record_.find("musicVolume"), record_.find("missionList") + 3,
                                   record_.find("coins") + 6};
    std::mt19937 draw(0x60);
    std::uniform_int_distribution<size_t> anywhere(0, record_.size() - 1);
    while (offsets.size() < 60)
        offsets.push_back(anywhere(draw));
    for (size_t offset : offsets) {
        SCOPED_TRACE(fmt::format("byte {} of the record", offset));
        ASSERT_LT(offset, record_.size());
        Lay(saved_, recordAt_ + offset, static_cast<char>(saved_[recordAt_ + offset] ^ 0x80));
        PlayerData& pd = Play();
        EXPECT_TRUE(log_.Contains(LogLevel::Error, Store().string() + " is damaged"));
        EXPECT_TRUE(log_.Contains("NewSave"));
        fs::path aside = Store();
        aside += ".damaged-1";
        EXPECT_TRUE(fs::exists(aside));
        EXPECT_EQ(pd.coins, 0);
        EXPECT_EQ(pd.premium, 50);
        EXPECT_EQ(pd.missions.size(), 4u);
        EXPECT_EQ(rt_->Prefs().GetInt("coins", -1), 0) << "the new save was not written";
    }
}

// Saves that are JSON of the right format but hold what no save writes.
class BadSaveFileTest : public ::testing::Test {
  protected:
    BadSaveFileTest() {
        engine::Settings s;
        s.Set("saves.folder", (folder_ / "saves").string());
        rt_ = std::make_unique<engine::Runtime>(s);
        vars_ = &rt_->Service<framework::Variables>();
        saves_ = &rt_->Service<framework::SaveSystem>();
        vars_->DeclareGlobal(1, "Coins", framework::VariableType::Integer);
        vars_->DeclareGlobal(2, "Name", framework::VariableType::String);
        vars_->DeclareGlobal(3, "Volume", framework::VariableType::Float);
        vars_->SetGlobalInt(1, 5);
        fs::create_directories(folder_ / "saves");
    }
    ~BadSaveFileTest() override {
        rt_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    void WriteSave(const std::string& globals) {
        std::ofstream(saves_->SlotPath(0), std::ios::binary | std::ios::trunc)
            << R"({"format": "mirewind-save", "version": 1, "globals": )" << globals << "}";
    }

    fs::path folder_ = MakeFolder("mirewind-bad-saves");
    engine::LogCapture log_;
    std::unique_ptr<engine::Runtime> rt_;
    framework::Variables* vars_ = nullptr;
    framework::SaveSystem* saves_ = nullptr;
};

TEST_F(BadSaveFileTest, ASaveNestedTooDeepIsDamagedAndChangesNothing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& globals :
         {deep, "[" + deep + "]", R"([{"id": 1, "type": "Integer", "value": )" + deep + "}]"}) {
        WriteSave(globals);
        log_.Clear();
        EXPECT_FALSE(saves_->LoadGame(0));
        EXPECT_TRUE(log_.Contains(LogLevel::Error, "is damaged (nested deeper than 512 levels)"));
        EXPECT_EQ(vars_->GetGlobalInt(1), 5);
    }
}

TEST_F(BadSaveFileTest, EntriesWithAbsurdValuesAreSkippedWithAWarning) {
    struct Case {
        std::string entry;
        const char* warning;
    };
    const Case cases[] = {
        {R"({"id": 1, "type": "Integer", "value": 2147483648})", "/globals/0/value"},
        {R"({"id": 1, "type": "Integer", "value": 1e308})", "/globals/0/value"},
        {R"({"id": 3, "type": "Float", "value": 1e39})", "/globals/0/value"},
        {R"({"id": 2147483647, "type": "Integer", "value": 1})", "is not declared"},
        {R"({"id": -1, "type": "Integer", "value": 1})", "/globals/0/id"},
        {R"({"id": 1, "type": "../../etc/passwd", "value": 1})", "/globals/0/type"},
        {R"({"id": 1, "type": "Integer", "value": 1, "texts": {"a": 1}})", "/globals/0"},
        {R"({"id": 1, "type": "Integer", "value": 1, "script": "rm -rf /"})", "/globals/0/script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        WriteSave("[" + c.entry + "]");
        log_.Clear();
        EXPECT_TRUE(saves_->LoadGame(0));
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, c.warning));
        EXPECT_EQ(vars_->GetGlobalInt(1), 5);
    }
    // A long text and many entries are whole saves.
    std::string many = "[";
    for (int i = 0; i < 10000; ++i)
        many += (i ? "," : "") + std::string(R"({"id": 1, "type": "Integer", "value": 9})");
    WriteSave(many + R"(, {"id": 2, "type": "String", "value": ")" + std::string(1 << 20, 's') +
              "\"}]");
    EXPECT_TRUE(saves_->LoadGame(0));
    EXPECT_EQ(vars_->GetGlobalInt(1), 9);
    EXPECT_EQ(vars_->GetGlobalString(2).size(), 1u << 20);
}

// The download cache's own index, edited or damaged on disk, nested past what any index is.
TEST(BadCacheIndexTest, AnIndexNestedTooDeepIsDamagedAndTheCacheStartsEmpty) {
    const fs::path folder = MakeFolder("mirewind-bad-cache");
    engine::LogCapture log;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& index : {deep, R"({"format": )" + deep + "}",
                                     R"({"format": 1, "clock": 1, "entries": [)" + deep + "]}"}) {
        std::ofstream(folder / engine::DownloadCache::kIndexName, std::ios::trunc) << index;
        log.Clear();
        engine::DownloadCache cache(folder);
        EXPECT_TRUE(cache.Ready());
        EXPECT_EQ(cache.Count(), 0u);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "is damaged"));
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// A settings file nested past what any settings file is: the defaults, with the error saying so.
TEST(BadSettingsFileTest, AFileNestedTooDeepIsRefusedForTheDefaults) {
    const fs::path folder = MakeFolder("mirewind-bad-settings");
    const fs::path file = folder / "settings.json";
    std::ofstream(file, std::ios::trunc)
        << R"({"net": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    engine::LogCapture log;
    engine::Settings settings;
    EXPECT_FALSE(settings.Load(file));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is not a JSON object; using the defaults"));
    EXPECT_FALSE(settings.Has("net"));
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace mirewind
