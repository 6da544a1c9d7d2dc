/*
 * Saves the global variables to numbered slot files in a real temporary folder and loads them
 * back. SaveGame writes before it answers, while QueueSave takes the values at once and leaves the
 * writing to the save system's thread. Start stands for a new run of the game: it replaces the
 * runtime but keeps the folder, so the files are what carries values from one run to the next.
 * Several tests write or damage those files by hand, to check that a load either skips a bad entry
 * or refuses the file as a whole.
 */
#include "platform/framework/SaveSystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/VariableLink.h"
#include "platform/framework/Variables.h"

namespace mirewind::framework {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

// Binary mode keeps the bytes exact for comparing. A file that cannot be opened reads as an empty
// string.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the file or empties an existing one. The folder must be there already, since a stream
// does not create it.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An outside integer: what a linked global reads, and the last value pushed to it.
class IntStore : public VariableLink {
  public:
    explicit IntStore(int v) : value(v) {}
    void Refresh(GameVariable& v) override { v.SetInteger(value); }
    void Push(const GameVariable& v) override {
        value = v.GetInteger();
        ++pushes;
    }
    int value;
    // Only Push counts here, so a test can tell a write to the store from a read of it.
    int pushes = 0;
};

// The ids also stand as plain numbers in the JSON written by the tests, so a change here has to be
// made there too.
constexpr int kCoins = 6;
constexpr int kOwned = 1;
constexpr int kVolume = 40;
constexpr int kName = 41;

// The members are built in the order they are declared, before the constructor's body calls Start:
// the folder needs the root, and Start needs the folder.
class SaveSystemTest : public ::testing::Test {
  protected:
    SaveSystemTest() { Start(); }
    ~SaveSystemTest() override {
        // Ending the runtime first writes out saves still queued, so nothing is writing into the
        // folder while it is removed. The error code keeps a failed removal from throwing out of
        // the destructor.
        rt.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static fs::path MakeRoot() {
        std::string pattern = (fs::temp_directory_path() / "mirewind-saves-XXXXXX").string();
        // mkdtemp creates the folder and puts its unique name into the string in place of the X's.
        // A failure is recorded without leaving the function, which has to return a path.
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "no temp folder";
        return pattern;
    }

    // A new run of the game: a fresh runtime with the globals declared at their defaults.
    void Start() {
        // The old runtime ends before the new one is made, so its queued writes are finished and
        // two save systems never share the folder.
        rt.reset();
        engine::Settings s;
        s.Set("saves.folder", folder.string());
        rt = std::make_unique<engine::Runtime>(s);
        // Both pointers belong to the new runtime. A copy taken before a Start is no longer valid
        // after it, and links have to be made again.
        vars = &rt->Service<Variables>();
        saves = &rt->Service<SaveSystem>();
        // Loading skips ids that are not declared, so the globals must exist before a test loads.
        vars->DeclareGlobal(kCoins, "Coins", VariableType::Integer);
        vars->DeclareGlobal(kOwned, "Owned", VariableType::Boolean);
        vars->DeclareGlobal(kVolume, "Volume", VariableType::Float);
        vars->DeclareGlobal(kName, "Name", VariableType::String);
    }

    fs::path root = MakeRoot();
    // This subfolder is not created here; the first save has to make it.
    fs::path folder = root / "saves";
    // Declared before the runtime so that it outlives it: the log can still be checked after
    // rt.reset().
    engine::LogCapture log;
    std::unique_ptr<engine::Runtime> rt;
    Variables* vars = nullptr;
    SaveSystem* saves = nullptr;
};

TEST_F(SaveSystemTest, GlobalsSurviveASaveAndALoadOfTheGame) {
    // The coins are never set through the variables, so the save has to fetch -123456 from the
    // store.
    auto before = std::make_shared<IntStore>(-123456);
    vars->Link(kCoins, before);
    vars->SetGlobalBool(kOwned, true);
    vars->SetGlobalFloat(kVolume, 0.1f);
    vars->SetGlobalString(kName, "テディベア");
    // The name now holds two texts, one set without an index and one at index 1, and the save must
    // keep both.
    vars->SetGlobalString(kName, "Teddy bear", 1);

    EXPECT_FALSE(saves->HasSave(2));
    ASSERT_TRUE(saves->SaveGame(2));
    EXPECT_TRUE(saves->HasSave(2));
    EXPECT_EQ(saves->SlotPath(2), folder / "slot-2.json");
    EXPECT_TRUE(fs::is_regular_file(folder / "slot-2.json"));
    EXPECT_FALSE(saves->HasSave(3));

    // Same run: later changes are undone by loading.
    vars->SetGlobalBool(kOwned, false);
    vars->SetGlobalString(kName, "changed", 1);
    ASSERT_TRUE(saves->LoadGame(2));
    EXPECT_TRUE(vars->GetGlobalBool(kOwned));
    EXPECT_EQ(vars->GetGlobalString(kName, 1), "Teddy bear");

    // A new run starts from the defaults and gets everything back, the linked store included.
    Start();
    auto after = std::make_shared<IntStore>(0);
    // The link has to be in place before the load, or the loaded value would have no store to go
    // to. The store starts at 0, so -123456 can only come from the file.
    vars->Link(kCoins, after);
    ASSERT_TRUE(saves->LoadGame(2));
    EXPECT_EQ(after->pushes, 1) << "a loaded value is a write: it goes to the link";
    EXPECT_EQ(vars->GetGlobalInt(kCoins), -123456) << "the save held the store's value";
    EXPECT_TRUE(vars->GetGlobalBool(kOwned));
    EXPECT_EQ(vars->GetGlobalFloat(kVolume), 0.1f);
    EXPECT_EQ(vars->GetGlobalString(kName), "テディベア");
    EXPECT_EQ(vars->GetGlobalString(kName, 1), "Teddy bear");
}

TEST_F(SaveSystemTest, LoadingSkipsEntriesForUnknownIdsAndOfTheWrongType) {
    fs::create_directories(folder);
    // Global 99 is not declared, 1 is declared as Boolean, and 40 has the right type but text for
    // a value. The good entry for 41 comes last, which shows that loading goes on past the bad
    // ones.
    WriteBytes(saves->SlotPath(0), R"({"format": "mirewind-save", "version": 1, "globals": [
        {"id": 6, "type": "Integer", "value": 10},
        {"id": 99, "type": "Integer", "value": 1},
        {"id": 1, "type": "Integer", "value": 1},
        {"id": 40, "type": "Float", "value": "fast"},
        {"id": 41, "type": "String", "value": "ok"}]})");
    // A value other than the default shows that a skipped entry leaves the variable as it is and
    // does not reset it.
    vars->SetGlobalFloat(kVolume, 0.5f);

    // Skipped entries are warnings only; the load as a whole still succeeds.
    ASSERT_TRUE(saves->LoadGame(0));
    EXPECT_EQ(vars->GetGlobalInt(kCoins), 10);
    EXPECT_EQ(vars->GetGlobalString(kName), "ok");
    EXPECT_FALSE(vars->GetGlobalBool(kOwned));
    EXPECT_EQ(vars->GetGlobalFloat(kVolume), 0.5f);
    EXPECT_EQ(vars->FindGlobal(99), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "global variable 99 is not declared; skipped"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "/globals/2: global variable 1 is Boolean, the save holds Integer"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "/globals/3/value: expected a number"));
}

TEST_F(SaveSystemTest, ADamagedOrPartialSaveIsLoggedAndChangesNothing) {
    vars->SetGlobalInt(kCoins, 31);
    vars->SetGlobalString(kName, "saved");
    ASSERT_TRUE(saves->SaveGame(1));
    // A real save is the source for the cut case, so its only fault is the missing half.
    const std::string good = ReadBytes(saves->SlotPath(1));
    // These differ from the saved values and from the defaults, so both a partial load and a reset
    // would show.
    vars->SetGlobalInt(kCoins, 5);
    vars->SetGlobalString(kName, "current");

    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // The first three texts are not JSON at all. The others parse but fail one check each: the
    // outermost type, the format name, the version being there, the version being known, and
    // globals being a list.
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"scribbled", "\x01\x02garbage", "not valid JSON"},
        {"a list", "[1, 2]", "not a JSON object"},
        {"someone else's", R"({"format": "other", "version": 1, "globals": []})",
         "no \"format\": \"mirewind-save\""},
        {"no version", R"({"format": "mirewind-save", "globals": []})", "no format version"},
        {"newer", R"({"format": "mirewind-save", "version": 2, "globals": []})",
         "format version 2 is not supported"},
        {"no globals", R"({"format": "mirewind-save", "version": 1, "globals": {"6": 1}})",
         "no list of \"globals\""},
    };
    const std::string file = saves->SlotPath(1).string();
    for (const auto& c : cases) {
        WriteBytes(saves->SlotPath(1), c.text);
        // Cleared for each case, so that a message from an earlier one cannot satisfy the check.
        log.Clear();
        EXPECT_FALSE(saves->LoadGame(1)) << c.what;
        // The bracket is left open, since further detail may follow the reason.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "save: " + file + " is damaged (" + c.reason))
            << c.what;
        EXPECT_EQ(vars->GetGlobalInt(kCoins), 5) << c.what;
        EXPECT_EQ(vars->GetGlobalString(kName), "current") << c.what;
    }
}

TEST_F(SaveSystemTest, AnInterruptedSaveLeavesTheOldSaveWhole) {
    vars->SetGlobalInt(kCoins, 1);
    ASSERT_TRUE(saves->SaveGame(4));
    const fs::path file = saves->SlotPath(4);
    const std::string old = ReadBytes(file);
    fs::path temp = file;
    // The temp file sits beside the save under the same name plus .tmp, and the steps below rely
    // on that name.
    temp += ".tmp";

    // A save that died half-way left its temp file behind: the save itself is untouched.
    WriteBytes(temp, old.substr(0, old.size() / 3));
    vars->SetGlobalInt(kCoins, 2);
    ASSERT_TRUE(saves->LoadGame(4));
    EXPECT_EQ(vars->GetGlobalInt(kCoins), 1);

    // A save that cannot write its temp file fails and leaves the old save as it was.
    fs::remove(temp);
    // A folder under the temp file's name cannot be opened as a file, which makes the write fail
    // before the old save is touched.
    fs::create_directory(temp);
    vars->SetGlobalInt(kCoins, 2);
    log.Clear();
    EXPECT_FALSE(saves->SaveGame(4));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "save: cannot write " + file.string()));
    EXPECT_EQ(ReadBytes(file), old);
    ASSERT_TRUE(saves->LoadGame(4));
    EXPECT_EQ(vars->GetGlobalInt(kCoins), 1);

    // With the way clear, the next save replaces the old one and leaves no temp file.
    fs::remove(temp);
    // A leftover temp file, unlike the folder above, must not stand in the way of the next save.
    WriteBytes(temp, "leftover");
    vars->SetGlobalInt(kCoins, 3);
    ASSERT_TRUE(saves->SaveGame(4));
    EXPECT_FALSE(fs::exists(temp));
    // Zero is neither saved value, so the 3 below has to come from the file.
    vars->SetGlobalInt(kCoins, 0);
    ASSERT_TRUE(saves->LoadGame(4));
    EXPECT_EQ(vars->GetGlobalInt(kCoins), 3);
}

TEST_F(SaveSystemTest, SlotsAreNumbersAndDeletingForgetsTheSave) {
    EXPECT_EQ(saves->Folder(), folder);
    EXPECT_TRUE(saves->SlotPath(-1).empty());
    EXPECT_FALSE(saves->SaveGame(-1));
    EXPECT_FALSE(saves->LoadGame(-1));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "there is no save slot -1"));
    EXPECT_FALSE(fs::exists(folder)) << "a refused slot writes nothing";

    ASSERT_TRUE(saves->SaveGame(0));
    EXPECT_TRUE(saves->DeleteSave(0));
    EXPECT_FALSE(saves->HasSave(0));
    // The second delete finds nothing to remove and answers false.
    EXPECT_FALSE(saves->DeleteSave(0));
    log.Clear();
    // An empty slot is a valid one, so this is only a warning, where slot -1 gave an error.
    EXPECT_FALSE(saves->LoadGame(0));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "slot 0 has no save"));

    // This runtime has no saves.folder setting and falls back to the default place. It is asked
    // for the path only and saves nothing.
    engine::Runtime plain;
    EXPECT_EQ(plain.Service<SaveSystem>().Folder(), engine::Settings::DataHome() / "saves");
}

TEST_F(SaveSystemTest, TextThatIsNotUtf8StillSaves) {
    // The byte 0xFF cannot occur in UTF-8. Saving puts the three bytes of U+FFFD in its place, so
    // the 3-byte text comes back as 5 bytes.
    vars->SetGlobalString(kName, "ab\xff");
    ASSERT_TRUE(saves->SaveGame(5));
    vars->SetGlobalString(kName, "");
    ASSERT_TRUE(saves->LoadGame(5));
    EXPECT_EQ(vars->GetGlobalString(kName), "ab\xEF\xBF\xBD") << "the bad byte becomes U+FFFD";
}

// Queued saves are written on the save system's own thread; the thread-sanitizer run takes the
// suites whose names start with "Threaded".
class ThreadedSaveSystemTest : public SaveSystemTest {};

TEST_F(ThreadedSaveSystemTest, AQueuedSaveHoldsTheValuesOfItsMomentAndReadsBackAfterTheWait) {
    vars->SetGlobalInt(kCoins, 7);
    vars->SetGlobalString(kName, "queued");
    saves->QueueSave(1);
    // Changed right after queueing and before any wait: the file can hold 7 only if the values
    // were taken inside QueueSave.
    vars->SetGlobalInt(kCoins, 8);
    vars->SetGlobalString(kName, "after");
    // The checks below look at the disk directly and not through the save system, so the test has
    // to wait itself.
    saves->WaitForWrites();
    EXPECT_TRUE(fs::is_regular_file(folder / "slot-1.json"));
    EXPECT_FALSE(fs::exists(folder / "slot-1.json.tmp"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "save: slot 1 written to"));
    EXPECT_EQ(saves->SavesWritten(), 1);
    EXPECT_EQ(saves->SavesFailed(), 0);

    Start();
    ASSERT_TRUE(saves->LoadGame(1));
    EXPECT_EQ(vars->GetGlobalInt(kCoins), 7) << "the save holds the values of when it was queued";
    EXPECT_EQ(vars->GetGlobalString(kName), "queued");
}

// Whatever comes right after a queued save sees its file, never the one before it.
TEST_F(ThreadedSaveSystemTest, EveryUseOfTheSlotsComesAfterTheQueuedWrites) {
    struct Case {
        const char* what;
        // The services come in as arguments because Start replaces them for each case, after this
        // list was built.
        std::function<void(SaveSystem&, Variables&)> check;
    };
    const std::vector<Case> cases = {
        {"a load sees the new values",
         [](SaveSystem& s, Variables& v) {
             EXPECT_TRUE(s.LoadGame(3));
             EXPECT_EQ(v.GetGlobalInt(kCoins), 20);
         }},
        {"the slot has a save", [](SaveSystem& s, Variables&) { EXPECT_TRUE(s.HasSave(3)); }},
        {"a delete is not undone by the write",
         [](SaveSystem& s, Variables&) {
             // If a queued write landed after the delete, the file would be back and HasSave would
             // answer true.
             EXPECT_TRUE(s.DeleteSave(3));
             EXPECT_FALSE(s.HasSave(3));
         }},
        {"a save that answers is written last",
         [](SaveSystem& s, Variables& v) {
             v.SetGlobalInt(kCoins, 30);
             // Saves of 11 to 20 may still be queued here. If one of them were written after this
             // save, the load would give its value and not 30.
             EXPECT_TRUE(s.SaveGame(3));
             v.SetGlobalInt(kCoins, 0);
             EXPECT_TRUE(s.LoadGame(3));
             EXPECT_EQ(v.GetGlobalInt(kCoins), 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        std::error_code ec;
        // Start has ended the last case's runtime and with it its writes, so nothing puts a file
        // back after this.
        fs::remove_all(folder, ec);
        // Several writes queued at once, so that the last is still waiting when the check runs.
        for (int coins = 11; coins <= 20; ++coins) {
            // All ten go to the same slot, so the last one written must be the one holding 20.
            vars->SetGlobalInt(kCoins, coins);
            saves->QueueSave(3);
        }
        // Zero in memory means that a 20 read later comes from the file.
        vars->SetGlobalInt(kCoins, 0);
        c.check(*saves, *vars);
    }
}

TEST_F(ThreadedSaveSystemTest, AQueuedSaveThatCannotBeWrittenIsLoggedAndCountedAsFailed) {
    fs::create_directories(root);
    // A plain file takes the place of the saves folder, so the folder cannot be made and no slot
    // in it can be written.
    WriteBytes(folder, "a file where the saves belong");
    saves->QueueSave(0);
    saves->QueueSave(-1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "there is no save slot -1"))
        << "a slot that is no slot fails on the spot";
    saves->QueueSave(0);
    // Two failures come from slot 0 and one from slot -1. There is no WaitForWrites before this,
    // so reading the count has to wait for the queue itself.
    EXPECT_EQ(saves->SavesFailed(), 3);
    EXPECT_EQ(saves->SavesWritten(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "save: cannot write " + (folder / "slot-0.json").string()));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "written to"));
    EXPECT_FALSE(saves->HasSave(0));
}

TEST_F(ThreadedSaveSystemTest, ASaveSystemEndedWithWritesQueuedLeavesThemWritten) {
    for (int slot = 0; slot < 8; ++slot) {
        vars->SetGlobalInt(kCoins, 100 + slot);
        saves->QueueSave(slot);
    }
    // Nothing waits for the writes first: ending the runtime has to finish all eight before it
    // returns.
    rt.reset();
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        // A new run for each slot starts from the defaults, so 100 + slot can only come from that
        // slot's file and not from the slot loaded before.
        Start();
        ASSERT_TRUE(saves->LoadGame(slot));
        EXPECT_EQ(vars->GetGlobalInt(kCoins), 100 + slot);
    }
}
}  // namespace
}  // namespace mirewind::framework
