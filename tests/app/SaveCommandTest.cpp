/*
 * Runs the save command's show, reset and path against a real store in a temporary folder and
 * checks status, printed text and what is left on disk. A test usually seeds the store through the
 * game's own record, forgets that record, runs the command, then opens the store again to see the
 * result. The record instance and the data folder variable belong to the whole process, so SetUp
 * and TearDown clear the one and restore the other around each test. The last test goes through
 * the program's command line and captures standard output while it does.
 */
#include "app/SaveCommand.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "core/PlayerData.h"
#include "core/RecordKeys.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "reliability/ConfinedChild.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Each test has a data folder of its own (XDG_DATA_HOME points into it) and no record instance.
class SaveCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mirewind-savecommand-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters in place, so it needs the
        // string's own buffer, and afterwards the string names the folder that was made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        if (const char* xdg = std::getenv("XDG_DATA_HOME"))
            previousXdg_ = xdg;
        // The folder named here is not created. The path test relies on that to show that asking
        // for a path makes nothing.
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        store_ = dir_ / "prefs.sqlite";
        PlayerData::Forget();
    }
    void TearDown() override {
        PlayerData::Forget();
        // An empty optional means the variable was not set before, which is different from being
        // set to an empty text, so it is removed again and not set to "".
        if (previousXdg_)
            setenv("XDG_DATA_HOME", previousXdg_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // With an error code remove_all reports trouble instead of throwing, so leftovers in the
        // temporary folder do not fail a test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The store path is the one setting given, so whatever else is read from these settings falls
    // to its default.
    engine::Settings StoreSettings() const {
        engine::Settings settings;
        settings.Set("store.path", store_.string());
        return settings;
    }
    // A new command for each call, so nothing a command might hold is carried from one call to the
    // next.
    SaveCommand Command() const { return SaveCommand(StoreSettings()); }

    // A saved record that `edit` changed, as a run of the game would leave it.
    void SeedRecord(const std::function<void(PlayerData&)>& edit) {
        // The runtime comes first because the record is saved through the store it was given the
        // path of. The record is forgotten while that runtime still lives, so a later reader has
        // only what Save put on disk.
        engine::Runtime runtime(StoreSettings());
        PlayerData& record = PlayerData::Create();
        edit(record);
        ASSERT_TRUE(record.Save());
        PlayerData::Forget();
    }

    // Replaces a file that is already there. The stream is closed at the end of the statement, so
    // the bytes can be read straight away.
    void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A file that does not exist reads as an empty string, which a comparison with the expected
    // bytes then reports.
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The report is filled by Show alone; after Reset it is a JSON null.
    struct Result {
        int status = 0;
        std::string out;
        std::string err;
        json report;
    };
    Result Show(const SaveCommand& command) {
        std::ostringstream out, err;
        Result r;
        r.status = command.Show(out, err);
        r.out = out.str();
        r.err = err.str();
        // With exceptions switched off, text that is not JSON gives a discarded value. Tests check
        // for that first, so they fail with the printed text instead of an exception.
        r.report = json::parse(r.out, nullptr, false);
        return r;
    }
    // The input stands for what the user types at the question, and confirmed for the --yes of the
    // command line.
    Result Reset(const std::string& input, bool confirmed) {
        std::istringstream in(input);
        std::ostringstream out, err;
        Result r;
        r.status = Command().Reset(in, out, err, confirmed);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    fs::path dir_;
    fs::path store_;
    std::optional<std::string> previousXdg_;
    engine::LogCapture log_;
};

TEST_F(SaveCommandTest, ShowListsEveryStoredEntryWithItsKindAndValueInStoredOrder) {
    SeedRecord([](PlayerData& r) {
        r.coins = 1234;
        r.sensitivityY = 0.1f;
        r.inverseYisOn = true;
        r.previousName = "Mio";
    });
    Result r = Show(Command());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.report.is_discarded()) << r.out;
    EXPECT_EQ(r.report["store"], store_.string());

    // "rank" is written twice on every save but is one entry, where it was first written.
    const std::vector<std::string>& order = test::RecordKeysInSaveOrder();
    std::vector<std::string> keys;
    json byKey = json::object();
    for (const json& entry : r.report["entries"]) {
        keys.push_back(entry["key"]);
        byKey[entry["key"].get<std::string>()] = entry;
    }
    // Comparing the whole list checks two things at once: the order, and that a key stored twice
    // is listed once.
    EXPECT_EQ(keys, order);

    struct Expected {
        const char* key;
        const char* kind;
        json value;
    };
    // Mixes values the seed changed, such as coins at 1234, with ones it left alone, such as
    // s_Version at 11, so both the written and the default entries are covered for each kind.
    const Expected expected[] = {
        {"coins", "integer", 1234},          {"s_Version", "integer", 11},
        {"sensitivityX", "float", 0.5},      {"inverseYisOn", "boolean", true},
        {"showedReview", "boolean", false},  {"weapons", "text", "pistol"},
        {"weaponLevelsValues", "text", "1"}, {"consumablesKeys", "text", ""},
        {"previousName", "text", "Mio"},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(byKey[e.key]["kind"], e.kind) << e.key;
        EXPECT_EQ(byKey[e.key]["value"], e.value) << e.key;
    }
    // Floats show as the shortest decimal that reads back as the stored float.
    EXPECT_NE(r.out.find("\"value\": 0.1\n"), std::string::npos) << r.out;
    // JSON numbers are read as double. Narrowing back to float has to give the stored value
    // exactly, and the lowest float, near -3.4e38, is where a shortened decimal could fall out of
    // range.
    EXPECT_EQ(static_cast<float>(byKey["masterVolume"]["value"].get<double>()),
              std::numeric_limits<float>::lowest());
    // The mission list is shown as the text it is stored as, not reinterpreted.
    ASSERT_TRUE(byKey["missions"]["value"].is_string());
    EXPECT_TRUE(byKey["missions"]["value"].get<std::string>().starts_with(R"({"missionList":[)"));
}

TEST_F(SaveCommandTest, ShowOfAStoreThatDoesNotExistCreatesNothing) {
    Result r = Show(Command());
    // Having no save yet is a normal state, so the status is 0 and the explanation goes to the
    // error stream, which leaves the output plain JSON.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.report["entries"], json::array());
    EXPECT_NE(r.err.find("no progress record is stored at " + store_.string()), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(store_));
}

TEST_F(SaveCommandTest, ShowKeepsOutputValidJsonForValuesJsonCannotHold) {
    {
        // The inner block closes this store before the command opens the same file.
        engine::PrefsStore store(store_);
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetFloat("up", std::numeric_limits<float>::infinity());
        store.SetFloat("down", -std::numeric_limits<float>::infinity());
        // The literal is split because b is a hexadecimal digit and would otherwise be read as
        // part of the escape before it.
        store.SetString("bytes",
                        "a\xff\xfe"
                        "b");
        store.SetInt("low", std::numeric_limits<int32_t>::min());
        ASSERT_TRUE(store.Save());
    }
    Result r = Show(Command());
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.report.is_discarded()) << r.out;
    const json& entries = r.report["entries"];
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0]["value"], "NaN");
    EXPECT_EQ(entries[1]["value"], "Infinity");
    EXPECT_EQ(entries[2]["value"], "-Infinity");
    EXPECT_EQ(entries[3]["kind"], "text");
    // Each of the two bytes that are not valid UTF-8 becomes one replacement character, three
    // bytes long, while the letters around them stay.
    EXPECT_EQ(entries[3]["value"],
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    // The lowest 32-bit integer, -2147483648, has no positive counterpart, so code that negates it
    // before printing would show up here.
    EXPECT_EQ(entries[4]["value"], std::numeric_limits<int32_t>::min());
    // A store of other entries is not taken for a progress record.
    EXPECT_NE(r.err.find("holds no progress record"), std::string::npos) << r.err;
}

// Looking is read-only: a damaged store is reported and left where it is, as found, for the
// game to move aside when it next opens it.
TEST_F(SaveCommandTest, DamagedStoreIsReportedLeftWhereItIsAndShownEmpty) {
    const std::string garbage(4096, '\x5a');
    WriteFile(store_, garbage);
    // The second look must find what the first one found, which it could not if the first had
    // moved or repaired the store.
    for (int look = 0; look < 2; ++look) {
        Result r = Show(Command());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the store at " + store_.string() + " is damaged ("),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("it was left where it is"), std::string::npos) << r.err;
        ASSERT_FALSE(r.report.is_discarded()) << r.out;
        EXPECT_EQ(r.report["entries"], json::array());
        EXPECT_EQ(ReadFile(store_), garbage);
        // The store is the only entry in the folder: no copy, no moved file and no data folder
        // were made beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }

    // The game's own opening moves it aside; then the store is sound.
    { engine::PrefsStore store(store_); }
    Result after = Show(Command());
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.err.find("damaged"), std::string::npos) << after.err;
}

// A byte changed in the stored record is damage too, not a record with other entries.
TEST_F(SaveCommandTest, RecordWithAChangedByteIsReportedDamaged) {
    SeedRecord([](PlayerData& r) { r.coins = 500; });
    std::string bytes = ReadFile(store_);
    // The key's name is found as plain bytes in the file. Changing its first letter keeps the
    // length and layout, so the file still opens as a store and the checksum is what tells the
    // damage.
    const size_t at = bytes.find("musicVolume");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '\xff';
    WriteFile(store_, bytes);
    Result r = Show(Command());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("does not match its checksum"), std::string::npos) << r.err;
    EXPECT_EQ(r.report["entries"], json::array());
}

// `save show` of a store the command cannot write: a read-only file or folder, a full disk.
// The child that looks cannot write there (see ConfinedChild).
TEST_F(SaveCommandTest, ShowReadsAStoreOnAReadOnlyOrFullDisk) {
    for (const ConfinedChild::Disk& c : ConfinedChild::UnwritableDisks()) {
        SCOPED_TRACE(c.what);
        // The store of the round before is removed, so that the seeding starts on a new file each
        // time.
        fs::remove(store_);
        SeedRecord([](PlayerData& r) { r.coins = 500; });
        // Has to follow the seeding, which needs to write, and come before the child, which must
        // not be able to.
        ConfinedChild::Lay(c, dir_.string(), store_.string());
        const std::string before = ReadFile(store_);
        // The child's findings come back as one text: the status on the first line, then the
        // messages, then the report.
        ConfinedChild::Result child = ConfinedChild::Run(c.limit, [&] {
            std::ostringstream out, err;
            int status = Command().Show(out, err);
            return std::to_string(status) + "\n" + err.str() + "\n" + out.str();
        });
        // Stands before the assertions, because an ASSERT that fails leaves the test at once and
        // would skip it.
        ConfinedChild::Share(dir_.string(), true);
        ASSERT_EQ(child.status, 0) << "the confined child failed";
        EXPECT_TRUE(child.text.starts_with("0\n")) << child.text;
        // The report is taken from the first brace on, after the status line and the messages.
        const size_t start = child.text.find("{");
        ASSERT_NE(start, std::string::npos) << child.text;
        json report = json::parse(child.text.substr(start), nullptr, false);
        std::map<std::string, json> values;
        for (const json& entry : report["entries"])
            values[entry["key"]] = entry["value"];
        EXPECT_EQ(values["coins"], 500) << child.text;
        EXPECT_EQ(report["entries"].size(), test::RecordKeysInSaveOrder().size());
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
        // binary files.
        EXPECT_TRUE(ReadFile(store_) == before) << "looking changed the store";
    }
}

TEST_F(SaveCommandTest, StoreThatCannotBeOpenedFailsBothShowAndReset) {
    // A folder in the place of the file cannot be opened as a store, whatever rights the user
    // running the tests has.
    fs::create_directories(store_);
    Result shown = Show(Command());
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.err.find("cannot be used"), std::string::npos) << shown.err;
    Result reset = Reset("", true);
    EXPECT_EQ(reset.status, 1);
    EXPECT_NE(reset.err.find("cannot be used"), std::string::npos) << reset.err;
    // The reset must not announce a new save that it could not write.
    EXPECT_EQ(reset.out, "");
}

TEST_F(SaveCommandTest, ResetStartsOverOnlyWhenTheAnswerIsYes) {
    struct Case {
        std::string input;
        bool resets;
    };
    // Only the first line counts, trimmed and without regard to case: "  YES \r\n" resets, while
    // "\ny\n" does not, its first line being empty. The end of the input without an answer is a
    // no, but "Y" without a line break is a yes.
    const Case cases[] = {
        {"y\n", true},     {"yes\n", true},        {"  YES \r\n", true}, {"Y", true},
        {"", false},       {"\n", false},          {"n\n", false},       {"no\n", false},
        {"yess\n", false}, {"maybe yes\n", false}, {"\ny\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input '" << c.input << "'");
        // Seeded again in each round, since a round that was confirmed leaves a store that starts
        // over.
        SeedRecord([](PlayerData& r) {
            r.coins = 500;
            r.premium = 7;
            r.clearedStageCount = 3;
            r.weapons = {"pistol", "shotgun"};
        });
        Result r = Reset(c.input, false);
        // The question is asked whatever the answer will be, and it names the store at stake.
        EXPECT_NE(r.out.find("Start a new save at " + store_.string() + "?"), std::string::npos)
            << r.out;
        // Opened after the command has finished, so the values come from the file and not from a
        // record in memory.
        engine::PrefsStore store(store_);
        if (c.resets) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(r.out.ends_with("Started a new save at " + store_.string() + ".\n"))
                << r.out;
            EXPECT_EQ(store.GetInt("coins"), 0);
            // 50 is what a new record holds. The seed had put 7 there, so the value can only come
            // from the start-over.
            EXPECT_EQ(store.GetInt("premium"), 50);
            EXPECT_EQ(store.GetString("weapons"), "pistol");
            // What the game's own start-over keeps.
            EXPECT_EQ(store.GetInt("clearedStageCount"), 3);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.ends_with("Not confirmed: the save was left as it was.\n")) << r.out;
            EXPECT_EQ(store.GetInt("coins"), 500);
            EXPECT_EQ(store.GetInt("premium"), 7);
            EXPECT_EQ(store.GetString("weapons"), "pistol,shotgun");
        }
    }
}

TEST_F(SaveCommandTest, ResetWithYesDoesNotAskAndReadsNothing) {
    SeedRecord([](PlayerData& r) { r.coins = 500; });
    // The waiting answer is a no, so the reset would be declined if the command read it.
    std::istringstream in("n\n");
    std::ostringstream out, err;
    EXPECT_EQ(Command().Reset(in, out, err, true), 0) << err.str();
    EXPECT_EQ(out.str(), "Started a new save at " + store_.string() + ".\n");
    // A read position of 0 shows that not one character was taken from the input.
    EXPECT_EQ(in.tellg(), 0);
    engine::PrefsStore store(store_);
    EXPECT_EQ(store.GetInt("coins"), 0);
    EXPECT_EQ(store.GetInt("s_Version"), 11);
}

TEST_F(SaveCommandTest, DeclinedResetLeavesADamagedStoreWhereItIs) {
    const std::string garbage = "not a store at all";
    WriteFile(store_, garbage);
    // The damage must not be dealt with before the answer is known, since moving the file aside
    // already changes what the user has.
    Result declined = Reset("n\n", false);
    EXPECT_EQ(declined.status, 1);
    EXPECT_EQ(ReadFile(store_), garbage);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    Result confirmed = Reset("yes\n", false);
    EXPECT_EQ(confirmed.status, 0) << confirmed.err;
    EXPECT_NE(confirmed.err.find("was damaged"), std::string::npos) << confirmed.err;
    fs::path aside = store_;
    // += adds to the file name itself, where /= would look for a file inside a folder of that
    // name.
    aside += ".damaged-1";
    EXPECT_EQ(ReadFile(aside), garbage);
    engine::PrefsStore store(store_);
    EXPECT_EQ(store.GetInt("premium"), 50);
    // The new store holds a whole record of 33 entries, not just the ones the reset gave a value.
    EXPECT_EQ(store.Keys().size(), 33u);
}

TEST_F(SaveCommandTest, PathFollowsTheSettingElseTheDataFolder) {
    std::ostringstream configured;
    EXPECT_EQ(Command().Path(configured), 0);
    EXPECT_EQ(configured.str(), store_.string() + "\n");

    std::ostringstream fallback;
    // Without a setting the path comes from XDG_DATA_HOME, which SetUp pointed into the test's
    // folder.
    SaveCommand(engine::Settings{}).Path(fallback);
    EXPECT_EQ(fallback.str(), (dir_ / "data" / "mirewind" / "prefs.sqlite").string() + "\n");

    engine::Settings relative;
    relative.Set("store.path", "here/prefs.sqlite");
    // A relative setting is taken from the current folder and made absolute.
    EXPECT_EQ(SaveCommand(relative).StorePath(), fs::current_path() / "here" / "prefs.sqlite");
    // None of the three questions created the data folder.
    EXPECT_FALSE(fs::exists(dir_ / "data"));
}

// The program's own command line reaches the command, with the settings file it names.
TEST_F(SaveCommandTest, CommandLineRunsTheSaveSubcommands) {
    const fs::path settingsFile = dir_ / "settings.json";
    WriteFile(settingsFile, json{{"store", {{"path", store_.string()}}}}.dump());
    // Takes the words by value because the command line is passed as writable character pointers,
    // and the strings behind them have to live until RunCli returns. Standard output is sent to a
    // local stream for that time and must be given back before the stream goes out of scope.
    auto run = [&](std::vector<std::string> words, std::string& printed) {
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        std::ostringstream out;
        std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
        int status = RunCli(static_cast<int>(argv.size()), argv.data());
        std::cout.rdbuf(previous);
        // The program sets the console's level for the whole process; later tests expect the
        // quieter default.
        engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
        printed = out.str();
        return status;
    };
    std::string printed;
    EXPECT_EQ(run({"mirewind", "--settings", settingsFile.string(), "save", "path"}, printed), 0);
    EXPECT_EQ(printed, store_.string() + "\n");
    // Runs against a store that does not exist yet, and so creates the record that the show below
    // counts.
    EXPECT_EQ(
        run({"mirewind", "--settings", settingsFile.string(), "save", "reset", "--yes"}, printed),
        0);
    EXPECT_EQ(printed, "Started a new save at " + store_.string() + ".\n");
    EXPECT_EQ(run({"mirewind", "--settings", settingsFile.string(), "save", "show"}, printed), 0);
    EXPECT_EQ(json::parse(printed)["entries"].size(), 33u);
    // save without a subcommand is an error and not a silent success.
    EXPECT_NE(run({"mirewind", "save"}, printed), 0);
}

}  // namespace
}  // namespace mirewind
