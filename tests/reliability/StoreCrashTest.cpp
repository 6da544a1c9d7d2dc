// Killing the game in the middle of a save, again and again, and opening what it left.
//
// A child process saves generation after generation of a record in which every entry tells
// its generation; the parent kills it with SIGKILL at a moment drawn from a seeded generator,
// then opens the store as the next run of the game would. What it finds must be one whole
// generation: the last one whose save returned, or the one being saved when the child died
// (its commit may have landed before the kill did). Never a mix, never a file set aside as
// damaged, never a record that does not load.
//
// MIREWIND_CRASH_SEED and MIREWIND_CRASH_KILLS change the seed and the number of kills of a
// run, to look further than the suite does.

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/PlayerData.h"
#include "core/RecordKeys.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/Variables.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

constexpr std::uint32_t kDefaultSeed = 0x5EED2024;
constexpr int kDefaultKills = 200;

// Exit statuses of a child that stopped by itself instead of being killed.
constexpr int kChildReturned = 90;
constexpr int kChildSaveFailed = 91;
constexpr int kChildReportFailed = 92;
constexpr int kChildLoadFailed = 93;

int EnvironmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return static_cast<int>(fallback);
    char* end = nullptr;
    long value = std::strtol(text, &end, 0);
    return *end == '\0' && value > 0 ? static_cast<int>(value) : static_cast<int>(fallback);
}

// ---- the child's side: what it is about to save and what it has saved, on a pipe

struct Report {
    enum Kind : std::int32_t { Starting = 1, Saved = 2 };
    std::int32_t kind = 0;
    std::int32_t generation = 0;
};

class Reporter {
  public:
    explicit Reporter(int fd) : fd_(fd) {}
    void Starting(std::int32_t generation) { Send({Report::Starting, generation}); }
    void Saved(std::int32_t generation) { Send({Report::Saved, generation}); }

  private:
    // One write of a few bytes on a pipe is atomic: the parent reads whole reports only.
    void Send(Report report) {
        if (::write(fd_, &report, sizeof report) != sizeof report)
            ::_exit(kChildReportFailed);
    }
    int fd_;
};

// ---- the parent's side

// What a killed child reported, over the generation the store held when it started.
struct Crash {
    std::int32_t before = 0;
    std::int32_t started = 0;
    std::int32_t saved = 0;
    bool inOrder = true;

    void Add(const Report& report) {
        std::int32_t& last = report.kind == Report::Starting ? started : saved;
        if (report.generation != (last ? last : before) + 1)
            inOrder = false;
        last = report.generation;
    }
    std::int32_t LastSaved() const { return saved ? saved : before; }
    std::int32_t LastStarted() const { return started ? started : before; }
    bool InsideASave() const { return LastStarted() > LastSaved(); }
};

// The next report; empty once the child is gone. The poll limit only turns a hung child into a
// failure instead of a hung test.
std::optional<Report> ReadReport(int fd) {
    Report report;
    size_t got = 0;
    while (got < sizeof report) {
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, 60000);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            ADD_FAILURE() << "no report from the saving child within a minute";
            return std::nullopt;
        }
        ssize_t n = ::read(fd, reinterpret_cast<char*>(&report) + got, sizeof report - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return report;
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status))
        return fmt::format("it exited with status {}", WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return fmt::format("it died of signal {}", WTERMSIG(status));
    return "it stopped in an unknown way";
}

// Forks children that save until they are killed, each at a moment of its own: after a number
// of finished saves (none: while it is still opening the store) and a delay, both drawn from a
// seeded generator, so a failing kill can be repeated.
class Killer {
  public:
    explicit Killer(std::uint32_t seed) : random_(seed) {}

    std::optional<Crash> RunAndKill(std::int32_t before,
                                    const std::function<void(Reporter&)>& saveForever) {
        const int savesFirst = std::uniform_int_distribution<int>(0, 2)(random_);
        const int delayMicros = std::uniform_int_distribution<int>(0, 3000)(random_);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return std::nullopt;
        }
        pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "no child process";
            ::close(fds[0]);
            ::close(fds[1]);
            return std::nullopt;
        }
        if (child == 0) {
            ::close(fds[0]);
            // A parent that dies (a failed assertion, a kill of the test) takes the child along.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            engine::Log::SetConsoleEnabled(false);
            Reporter reporter(fds[1]);
            saveForever(reporter);
            ::_exit(kChildReturned);
        }
        ::close(fds[1]);

        Crash crash;
        crash.before = before;
        bool gone = false;
        for (int saves = 0; saves < savesFirst;) {
            std::optional<Report> report = ReadReport(fds[0]);
            if (!report) {
                gone = true;
                break;
            }
            crash.Add(*report);
            if (report->kind == Report::Saved)
                ++saves;
        }
        if (!gone) {
            if (delayMicros > 0)
                ::usleep(static_cast<useconds_t>(delayMicros));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // Reports written before the child died still count.
        while (std::optional<Report> report = ReadReport(fds[0]))
            crash.Add(*report);
        ::close(fds[0]);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << "the saving child was not killed: " << DescribeStatus(status);
            return std::nullopt;
        }
        EXPECT_TRUE(crash.inOrder) << "the child skipped or repeated a generation";
        return crash;
    }

  private:
    std::mt19937 random_;
};

// A folder of the test's own, gone with it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "mirewind-store-crash-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            ADD_FAILURE() << "no temporary folder";
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the kills: `check` opens what a kill left and answers the generation it holds (after
// its own expectations on the record).
class CrashTest : public ::testing::Test {
  protected:
    struct Tally {
        int kills = 0;
        int insideASave = 0;
        int afterTheCommit = 0;
    };

    void KillRepeatedly(const char* what, std::int32_t first,
                        const std::function<void(Reporter&)>& saveForever,
                        const std::function<std::optional<std::int32_t>()>& check) {
        const auto seed = static_cast<std::uint32_t>(
            EnvironmentNumber("MIREWIND_CRASH_SEED", static_cast<long>(kDefaultSeed)));
        const int kills = EnvironmentNumber("MIREWIND_CRASH_KILLS", kDefaultKills);
        Killer killer(seed);
        Tally tally;
        std::int32_t stored = first;
        for (int kill = 1; kill <= kills && !HasFailure(); ++kill) {
            SCOPED_TRACE(
                fmt::format("kill {} of seed {:#x}, store at generation {}", kill, seed, stored));
            std::optional<Crash> crash = killer.RunAndKill(stored, saveForever);
            if (!crash)
                return;
            log.Clear();
            std::optional<std::int32_t> found = check();
            if (!found)
                return;
            EXPECT_TRUE(*found == crash->LastSaved() || *found == crash->LastStarted())
                << "the store holds generation " << *found << "; the child had saved up to "
                << crash->LastSaved() << " and was at " << crash->LastStarted();
            ++tally.kills;
            if (crash->InsideASave()) {
                ++tally.insideASave;
                if (*found == crash->LastStarted())
                    ++tally.afterTheCommit;
            }
            stored = *found;
        }
        std::cout << fmt::format(
                         "[ crashes  ] {}: {} kills (seed {:#x}), {} inside a save ({} of them "
                         "after its commit had landed), {} between saves or while opening",
                         what, tally.kills, seed, tally.insideASave, tally.afterTheCommit,
                         tally.kills - tally.insideASave)
                  << std::endl;
    }

    ScratchFolder folder;
    engine::LogCapture log;
};

// ---- the progress record in the preference store

// Every entry of the record of generation `g` tells `g`: numbers are g, flags its parity, texts
// and lists name it.
void Stamp(PlayerData& pd, std::int32_t g) {
    const std::string n = std::to_string(g);
    for (int* number :
         {&pd.coins, &pd.premium, &pd.usedCharacter, &pd.usedTheme, &pd.ftueLevel, &pd.rank,
          &pd.exp, &pd.clearedStageCount, &pd.totalCleared, &pd.grenadeCount, &pd.healthCount})
        *number = g;
    for (float* level : {&pd.sensitivityX, &pd.sensitivityY, &pd.masterVolume, &pd.musicVolume,
                         &pd.masterSFXVolume})
        *level = static_cast<float>(g);
    pd.licenceAccepted = pd.inverseXisOn = pd.showedReview = g % 2 == 1;
    pd.inverseYisOn = g % 2 == 0;
    pd.consumables = {{runner::ConsumableType::COIN_MAG, g},
                      {runner::ConsumableType::EXTRALIFE, g}};
    pd.weaponLevels = {{"pistol-" + n, g}, {"rifle-" + n, g}};
    pd.weapons = {"pistol-" + n, "rifle-" + n};
    pd.equippedWeapon = "rifle-" + n;
    pd.characters = {"Runner " + n, "Nurse " + n};
    pd.characterAccessories = {"hat-" + n};
    pd.themes = {"Day " + n};
    pd.previousName = "Player " + n;
    pd.highscores = {HighscoreEntry{"Player " + n, g}};
    pd.missions = PlayerData::InitializeMissions();
    for (const auto& mission : pd.missions) {
        mission->progress = mission->countMax = mission->rewardExp = mission->rewardCoin = g;
        mission->currentLevel = g;
        mission->desc = "mission " + n;
    }
}

// The record as the game reads it back, entry by entry, as text. The high-score table is not
// read back by the game; its stored text is checked on its own.
std::vector<std::pair<std::string, std::string>> ReadBack(const PlayerData& pd) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"coins", std::to_string(pd.coins)},
        {"premium", std::to_string(pd.premium)},
        {"usedCharacter", std::to_string(pd.usedCharacter)},
        {"usedTheme", std::to_string(pd.usedTheme)},
        {"ftueLevel", std::to_string(pd.ftueLevel)},
        {"rank", std::to_string(pd.rank)},
        {"exp", std::to_string(pd.exp)},
        {"clearedStageCount", std::to_string(pd.clearedStageCount)},
        {"totalCleared", std::to_string(pd.totalCleared)},
        {"grenadeCount", std::to_string(pd.grenadeCount)},
        {"healthCount", std::to_string(pd.healthCount)},
        {"sensitivityX", fmt::format("{}", pd.sensitivityX)},
        {"sensitivityY", fmt::format("{}", pd.sensitivityY)},
        {"masterVolume", fmt::format("{}", pd.masterVolume)},
        {"musicVolume", fmt::format("{}", pd.musicVolume)},
        {"masterSFXVolume", fmt::format("{}", pd.masterSFXVolume)},
        {"licenceAccepted", fmt::format("{}", pd.licenceAccepted)},
        {"inverseXisOn", fmt::format("{}", pd.inverseXisOn)},
        {"inverseYisOn", fmt::format("{}", pd.inverseYisOn)},
        {"showedReview", fmt::format("{}", pd.showedReview)},
        {"weapons", fmt::format("{}", fmt::join(pd.weapons, ","))},
        {"usedWeapon", pd.equippedWeapon},
        {"characters", fmt::format("{}", fmt::join(pd.characters, ","))},
        {"characterAccessories", fmt::format("{}", fmt::join(pd.characterAccessories, ","))},
        {"themes", fmt::format("{}", fmt::join(pd.themes, ","))},
        {"previousName", pd.previousName},
    };
    std::string consumables;
    for (const auto& [type, count] : pd.consumables)
        consumables += fmt::format("{}={};", static_cast<int>(type), count);
    entries.emplace_back("consumables", consumables);
    std::string levels;
    for (const auto& [name, level] : pd.weaponLevels)
        levels += fmt::format("{}={};", name, level);
    entries.emplace_back("weaponLevels", levels);
    std::string missions;
    for (const auto& m : pd.missions)
        missions += fmt::format("{}/{}/{}/{}/{}/{}/{};", m->progress, m->countMax, m->rewardExp,
                                m->rewardCoin, m->desc, static_cast<int>(m->type), m->currentLevel);
    entries.emplace_back("missions", missions);
    return entries;
}

// The 33 keys under which the record's 34 entries live ("rank" is written twice).
const std::vector<std::string>& RecordKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = test::RecordKeysInSaveOrder();
        std::sort(k.begin(), k.end());
        return k;
    }();
    return keys;
}

engine::Settings StoreSettings(const fs::path& file) {
    engine::Settings s;
    s.Set("store.path", file.string());
    return s;
}

// The game's own save loop: the record of one generation after another, each through
// PlayerData::Save, from the generation the store holds.
void SaveRecordsForever(const fs::path& file, Reporter& reporter) {
    engine::Runtime runtime(StoreSettings(file));
    PlayerData::Forget();
    PlayerData& pd = PlayerData::Create();
    for (std::int32_t g = pd.coins + 1;; ++g) {
        reporter.Starting(g);
        Stamp(pd, g);
        if (!pd.Save())
            ::_exit(kChildSaveFailed);
        reporter.Saved(g);
    }
}

class StoreCrashTest : public CrashTest {
  protected:
    void TearDown() override { PlayerData::Forget(); }

    // Opens the store as the next run of the game does, and answers the generation of the
    // record in it once every entry is seen to belong to that one generation.
    std::optional<std::int32_t> OpenAndCheck() {
        engine::Runtime runtime(StoreSettings(file));
        engine::PrefsStore& store = runtime.Prefs();
        PlayerData::Forget();
        PlayerData& pd = PlayerData::Create();
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "the store opened with an error";
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << "an entry did not read back";
        EXPECT_FALSE(log.Contains(LogLevel::Info, "NewSave")) << "the record was gone";

        std::vector<std::string> keys = store.Keys();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, RecordKeys()) << "the store does not hold the whole record";
        EXPECT_EQ(store.GetInt("s_Version"), PlayerData::s_Version);

        const std::int32_t g = pd.coins;
        PlayerData expected;
        Stamp(expected, g);
        const auto want = ReadBack(expected);
        const auto got = ReadBack(pd);
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(got[i].second, want[i].second)
                << "entry " << want[i].first << " is not of generation " << g;
        const std::string scores = store.GetString("highscores");
        EXPECT_NE(scores.find(fmt::format(R"("name":"Player {}","score":{})", g, g)),
                  std::string::npos)
            << "the high-score table is not of generation " << g << ": " << scores;

        for (const std::string& name : FilesIn(file.parent_path()))
            EXPECT_EQ(name.find(".damaged-"), std::string::npos)
                << "the store was set aside as damaged: " << name;
        PlayerData::Forget();
        if (HasFailure())
            return std::nullopt;
        return g;
    }

    fs::path file = folder.Path() / "prefs.sqlite";
};

TEST_F(StoreCrashTest, AKillDuringASaveOfTheProgressRecordLeavesOneWholeGeneration) {
    {
        engine::Runtime runtime(StoreSettings(file));
        PlayerData::Forget();
        PlayerData& pd = PlayerData::Create();
        Stamp(pd, 1);
        ASSERT_TRUE(pd.Save());
        PlayerData::Forget();
    }
    KillRepeatedly(
        "progress record", 1, [this](Reporter& reporter) { SaveRecordsForever(file, reporter); },
        [this] { return OpenAndCheck(); });
}

// ---- the save files of the global variables

constexpr int kSlot = 3;
constexpr int kIntegers = 8;
constexpr int kFirstFloat = 20;
constexpr int kFirstBool = 30;
constexpr int kText = 40;
constexpr int kFloats = 2;
constexpr int kBools = 2;

void DeclareGlobals(framework::Variables& vars) {
    using framework::VariableType;
    for (int id = 0; id < kIntegers; ++id)
        vars.DeclareGlobal(id, fmt::format("Count{}", id), VariableType::Integer);
    for (int i = 0; i < kFloats; ++i)
        vars.DeclareGlobal(kFirstFloat + i, fmt::format("Level{}", i), VariableType::Float);
    for (int i = 0; i < kBools; ++i)
        vars.DeclareGlobal(kFirstBool + i, fmt::format("Flag{}", i), VariableType::Boolean);
    vars.DeclareGlobal(kText, "Name", VariableType::String);
}

// Every global of generation `g` tells `g`; the text does so in both languages.
void StampGlobals(framework::Variables& vars, std::int32_t g) {
    for (int id = 0; id < kIntegers; ++id)
        vars.SetGlobalInt(id, g);
    for (int i = 0; i < kFloats; ++i)
        vars.SetGlobalFloat(kFirstFloat + i, static_cast<float>(g));
    for (int i = 0; i < kBools; ++i)
        vars.SetGlobalBool(kFirstBool + i, (g + i) % 2 == 1);
    vars.SetGlobalString(kText, fmt::format("generation {}", g), 0);
    vars.SetGlobalString(kText, fmt::format("世代 {}", g), 1);
}

engine::Settings SaveSettings(const fs::path& folder) {
    engine::Settings s;
    s.Set("saves.folder", folder.string());
    return s;
}

void SaveGlobalsForever(const fs::path& saves, Reporter& reporter) {
    engine::Runtime runtime(SaveSettings(saves));
    auto& vars = runtime.Service<framework::Variables>();
    DeclareGlobals(vars);
    auto& saveSystem = runtime.Service<framework::SaveSystem>();
    if (!saveSystem.LoadGame(kSlot))
        ::_exit(kChildLoadFailed);
    for (std::int32_t g = vars.GetGlobalInt(0) + 1;; ++g) {
        reporter.Starting(g);
        StampGlobals(vars, g);
        if (!saveSystem.SaveGame(kSlot))
            ::_exit(kChildSaveFailed);
        reporter.Saved(g);
    }
}

class SaveFileCrashTest : public CrashTest {
  protected:
    std::optional<std::int32_t> LoadAndCheck() {
        engine::Runtime runtime(SaveSettings(saves));
        auto& vars = runtime.Service<framework::Variables>();
        DeclareGlobals(vars);
        const bool loaded = runtime.Service<framework::SaveSystem>().LoadGame(kSlot);
        EXPECT_TRUE(loaded) << "the save did not load";
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "the save is damaged";
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << "an entry of the save was skipped";
        const std::int32_t g = vars.GetGlobalInt(0);
        for (int id = 1; id < kIntegers; ++id)
            EXPECT_EQ(vars.GetGlobalInt(id), g) << "global " << id;
        for (int i = 0; i < kFloats; ++i)
            EXPECT_EQ(vars.GetGlobalFloat(kFirstFloat + i), static_cast<float>(g))
                << "global " << kFirstFloat + i;
        for (int i = 0; i < kBools; ++i)
            EXPECT_EQ(vars.GetGlobalBool(kFirstBool + i), (g + i) % 2 == 1)
                << "global " << kFirstBool + i;
        EXPECT_EQ(vars.GetGlobalString(kText, 0), fmt::format("generation {}", g));
        EXPECT_EQ(vars.GetGlobalString(kText, 1), fmt::format("世代 {}", g));
        // Beside the save there is at most the temporary file of the save that was cut short.
        for (const std::string& name : FilesIn(saves))
            EXPECT_TRUE(name == SlotName() || name == SlotName() + ".tmp") << name;
        if (HasFailure())
            return std::nullopt;
        return g;
    }
    std::string SlotName() const { return fmt::format("slot-{}.json", kSlot); }

    fs::path saves = folder.Path() / "saves";
};

TEST_F(SaveFileCrashTest, AKillDuringASaveOfTheGlobalsLeavesTheOldOrTheNewSaveWhole) {
    {
        engine::Runtime runtime(SaveSettings(saves));
        auto& vars = runtime.Service<framework::Variables>();
        DeclareGlobals(vars);
        StampGlobals(vars, 1);
        ASSERT_TRUE(runtime.Service<framework::SaveSystem>().SaveGame(kSlot));
    }
    KillRepeatedly(
        "global-variable save", 1,
        [this](Reporter& reporter) { SaveGlobalsForever(saves, reporter); },
        [this] { return LoadAndCheck(); });

    // The next save of a run clears what a cut-short one left.
    engine::Runtime runtime(SaveSettings(saves));
    auto& vars = runtime.Service<framework::Variables>();
    DeclareGlobals(vars);
    StampGlobals(vars, 1);
    ASSERT_TRUE(runtime.Service<framework::SaveSystem>().SaveGame(kSlot));
    EXPECT_EQ(FilesIn(saves), std::vector<std::string>{SlotName()});
}

}  // namespace
}  // namespace mirewind
