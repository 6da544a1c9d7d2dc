#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/Play.h"
#include "app/PlayFixture.h"
#include "platform/ads/AdWorker.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "reliability/ConfinedChild.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// The game's settings and content, with the bundles its recipe builds in a folder of the
// test's own and the run's data in another.
class PlayTest : public test::PlaySuite {
  protected:
    // The options are a copy, so a test can play the same ones twice. A bundle folder that is set
    // is kept, while the data folder is replaced in either case. The text of several calls adds up
    // in `out` and `err`.
    int Play(PlayOptions options, PlaySummary* summary = nullptr,
             const std::filesystem::path& dataFolder = {}) {
        if (options.bundles.empty())
            options.bundles = Bundles();
        options.data = dataFolder.empty() ? data.Path() : dataFolder;
        return RunPlay(GameSettings(), options, out, err, summary);
    }

    // Made anew for each test, so no test starts from the progress another one saved.
    test::TempFolder data{"play-data"};
    engine::LogCapture log;
    std::ostringstream out, err;
};

TEST_F(PlayTest, PlaysTwoStagesFromTheTitleThroughTheDownloadAndBackToTheEntrance) {
    PlaySummary summary;
    // The default options ask for two stages, the number checked below.
    ASSERT_EQ(Play({}, &summary), 0) << err.str() << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("play: data in " + data.Path().string()), std::string::npos) << text;
    EXPECT_NE(text.find("served at http://127.0.0.1:"), std::string::npos) << text;
    EXPECT_NE(text.find("download: "), std::string::npos) << "the progress is shown\n" << text;
    EXPECT_NE(text.find("hud     1 s  Title"), std::string::npos) << text;
    EXPECT_NE(text.find("MainStage  00:00  lives "), std::string::npos) << text;
    // Each stage shows as Loading, MainStage and Entrance, so that run of scenes comes twice,
    // after the visits to the shop and the missions.
    EXPECT_NE(
        text.find("scenes visited:   Title -> DownloadAssetBundle -> Classroom -> Entrance -> "
                  "Shop -> Entrance -> Missions -> Entrance -> Loading -> MainStage -> "
                  "Entrance -> Loading -> MainStage -> Entrance"),
        std::string::npos)
        << text;
    // Apart from the two stages, only the labels are looked for, as the numbers depend on how the
    // play went.
    for (const char* line :
         {"stages played:    2", "kills:", "finds:", "coins:", "premium:", "bullets:", "lives:",
          "time used:", "frames simulated: ", "real time taken:  "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_TRUE(summary.finished);
    ASSERT_EQ(summary.stages.size(), 2u);
    EXPECT_GT(summary.kills, 0) << "zombies were shot";
    EXPECT_GE(summary.videos, 3) << "the shop's, the extra-life and the treasure video";
    EXPECT_EQ(summary.draws, 1) << "one lottery draw: the next waits its 30 minutes";
    EXPECT_GT(summary.timeUsed, 0.0f);
    // Only through the touch controls and the interface: doors by the use button, shots by
    // the Action button.
    EXPECT_TRUE(log.Contains("autopilot: press StartButton"));
    EXPECT_TRUE(log.Contains("autopilot: press StageHUD/UseButton"));
    EXPECT_TRUE(log.Contains("Hit: "));
    EXPECT_FALSE(log.Contains(LogLevel::Error, ""));
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "cache")) << "the cache is the run's own";
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "prefs.sqlite")) << "so is the store";
    EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(PlayTest, TheSameSeedPlaysTheSameSession) {
    PlayOptions options;
    options.quiet = true;
    options.stages = 1;
    options.seed = 4;
    options.hashEvery = 30;
    options.wallClock = std::chrono::system_clock::time_point(std::chrono::hours(500000));
    PlaySummary first, second;
    ASSERT_EQ(Play(options, &first), 0) << err.str();
    test::TempFolder again("play-again");
    ASSERT_EQ(Play(options, &second, again.Path()), 0) << err.str();
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.kills, second.kills);
    EXPECT_EQ(first.finds, second.finds);
    EXPECT_EQ(first.scenes, second.scenes);
    // The whole world, not only the counts: objects, transforms, fields and variables agree
    // every 30 frames, and they change as the session goes.
    ASSERT_EQ(first.worldHashes.size(), static_cast<size_t>(first.frames / 30));
    EXPECT_EQ(first.worldHashes, second.worldHashes);
    std::set<std::uint64_t> distinct(first.worldHashes.begin(), first.worldHashes.end());
    EXPECT_GT(distinct.size(), first.worldHashes.size() / 2);
}

// In Japanese the ad-request network answers from its own thread; however late that thread
// runs, its answers reach the game in the same frames, and the world stays the same.
TEST_F(PlayTest, TheSameSeedPlaysTheSameSessionWhateverTheAdThreadsTiming) {
    PlayOptions options;
    options.quiet = true;
    options.stages = 1;
    options.seed = 4;
    options.language = "ja";
    options.hashEvery = 30;
    options.wallClock = std::chrono::system_clock::time_point(std::chrono::hours(500000));
    PlaySummary first, second;
    ads::AdWorker::SetJitterForTests(1);
    const int firstCode = Play(options, &first);
    test::TempFolder again("play-again");
    ads::AdWorker::SetJitterForTests(2);
    const int secondCode = Play(options, &second, again.Path());
    ads::AdWorker::SetJitterForTests(std::nullopt);
    ASSERT_EQ(firstCode, 0) << err.str();
    ASSERT_EQ(secondCode, 0) << err.str();
    EXPECT_TRUE(log.Contains("rewarded video loaded"));
    EXPECT_EQ(first.frames, second.frames);
    ASSERT_FALSE(first.worldHashes.empty());
    EXPECT_EQ(first.worldHashes, second.worldHashes);
}

// One stage is played, starting at number 7, and its entry in the summary has to carry both that
// number and the shooting result.
TEST_F(PlayTest, TheExtraStageEndsWithTheShootingResultInJapanese) {
    PlayOptions options;
    options.quiet = true;
    options.stages = 1;
    options.startStage = 7;
    options.language = "ja";
    PlaySummary summary;
    ASSERT_EQ(Play(options, &summary), 0) << err.str() << out.str();
    ASSERT_EQ(summary.stages.size(), 1u);
    EXPECT_EQ(summary.stages[0].stage, 7);
    EXPECT_TRUE(summary.stages[0].shootingResult) << out.str();
    EXPECT_TRUE(log.Contains("autopilot: press ResultMenu/Panel/BackButton"));
}

// The texts that must be missing here, the HUD and the download progress, are ones the full
// session is required to print.
TEST_F(PlayTest, QuietShowsOnlyTheStartAndTheSummary) {
    PlayOptions options;
    options.quiet = true;
    ASSERT_EQ(Play(options), 0) << err.str();
    EXPECT_EQ(out.str().find("hud "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("download: "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("scenes visited:"), std::string::npos) << out.str();
}

TEST_F(PlayTest, FailsWithAClearMessageWhenTheEntranceIsNotReachedInTime) {
    PlayOptions options;
    // One second of game time is enough for the title alone, so the session is cut off there. The
    // summary is still printed, with Title as the scene visited.
    options.maxSeconds = 1;
    EXPECT_NE(Play(options), 0);
    EXPECT_NE(err.str().find("play: the session did not end within 1 s of game time"),
              std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("scenes visited:   Title"), std::string::npos) << out.str();
}

TEST_F(PlayTest, FailsWithAClearMessageWithoutBuiltBundles) {
    test::TempFolder empty("play-nobundles");
    PlayOptions options;
    // The path is set though its folder has nothing in it, so Play keeps it and does not put the
    // suite's bundles in its place.
    options.bundles = empty.Path();
    EXPECT_NE(Play(options), 0);
    EXPECT_NE(err.str().find("play: no built bundles in " + empty.Path().string()),
              std::string::npos)
        << err.str();
}

// The game saves itself as it goes: a second session on the same data folder starts from the
// first one's progress, and the summary says so.
TEST_F(PlayTest, ASecondSessionOnTheSameDataComesBackToTheProgressOfTheFirst) {
    PlayOptions options;
    options.quiet = true;
    options.stages = 1;
    PlaySummary first;
    ASSERT_EQ(Play(options, &first), 0) << err.str() << out.str();
    EXPECT_FALSE(first.loaded);
    // On arriving from the title, the shop, the missions and the stage, and after the draw.
    EXPECT_EQ(first.saves, 5);
    EXPECT_EQ(first.failedSaves, 0);
    EXPECT_NE(out.str().find("  progress:         a new game\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  saved:            5 times in " + data.Path().string() + "\n"),
              std::string::npos)
        << out.str();
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "saves" / "slot-0.json"));
    ASSERT_EQ(first.stagesCleared, 1);
    {
        // The missions' counters came from the cleared stage.
        engine::PrefsStore store(data.Path() / "prefs.sqlite",
                                 engine::PrefsStore::Access::ReadOnly);
        EXPECT_EQ(store.GetInt("clearedStageCount"), first.stages[0].stage);
        EXPECT_EQ(store.GetInt("totalCleared"), 1);
    }

    out.str("");
    PlaySummary second;
    ASSERT_EQ(Play(options, &second), 0) << err.str() << out.str();
    EXPECT_TRUE(second.loaded);
    EXPECT_NE(out.str().find("  progress:         the saved game was loaded at the start\n"),
              std::string::npos)
        << out.str();
    // What the second session banks comes on top of what the first one kept.
    EXPECT_GE(second.premium, first.premium);
    EXPECT_GT(second.premium + second.coins, first.premium + first.coins);
    engine::PrefsStore store(data.Path() / "prefs.sqlite", engine::PrefsStore::Access::ReadOnly);
    EXPECT_EQ(store.GetInt("totalCleared"), 1 + second.stagesCleared);
    EXPECT_TRUE(err.str().empty()) << err.str();
}

// A store the session cannot write: it is said before the game starts, the game plays on in
// memory, and the session fails at the end. Both where root too cannot write (the store's path
// is a folder) and a read-only store file as a player has it (in a child that cannot write it).
TEST_F(PlayTest, AStoreThatCannotBeWrittenIsSaidAtTheStartAndFailsTheSession) {
    PlayOptions options;
    options.quiet = true;
    options.stages = 1;
    std::filesystem::create_directories(data.Path() / "prefs.sqlite");
    PlaySummary summary;
    EXPECT_NE(Play(options, &summary), 0);
    EXPECT_TRUE(summary.finished) << "the game played on";
    const std::string warning = "play: progress will not be kept: the store at " +
                                (data.Path() / "prefs.sqlite").string() + " cannot be written (";
    EXPECT_TRUE(err.str().starts_with(warning)) << err.str();
    EXPECT_NE(err.str().find("play: progress was not kept"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("  saved:            NOT KEPT: the store at "), std::string::npos)
        << out.str();

    test::TempFolder readOnly("play-readonly");
    {
        PlaySummary seeded;
        out.str("");
        ASSERT_EQ(Play(options, &seeded, readOnly.Path()), 0) << out.str();
    }
    ConfinedChild::Share(readOnly.Path().string(), true);
    ConfinedChild::Share((readOnly.Path() / "prefs.sqlite").string(), false);
    ConfinedChild::Share(Bundles().string(), false);
    ConfinedChild::Result child = ConfinedChild::Run(ConfinedChild::Limit::ReadOnly, [&] {
        std::ostringstream childOut, childErr;
        PlayOptions o = options;
        o.bundles = Bundles();
        o.data = readOnly.Path();
        int status = RunPlay(GameSettings(), o, childOut, childErr);
        return std::to_string(status) + "\n" + childErr.str();
    });
    ConfinedChild::Share(Bundles().string(), true);
    ConfinedChild::Share(readOnly.Path().string(), true);
    ASSERT_EQ(child.status, 0) << "the confined child failed";
    EXPECT_TRUE(child.text.starts_with("1\n" + std::string("play: progress will not be kept: ")))
        << child.text;
    EXPECT_NE(child.text.find("play: progress was not kept"), std::string::npos) << child.text;
}

TEST_F(PlayTest, ASaveThatCannotBeWrittenIsAnErrorInTheSummaryAndFailsTheSession) {
    { std::ofstream(data.Path() / "saves") << "a file where the saves belong"; }
    PlayOptions options;
    options.quiet = true;
    options.stages = 1;
    PlaySummary summary;
    EXPECT_NE(Play(options, &summary), 0);
    EXPECT_TRUE(summary.finished);
    EXPECT_EQ(summary.saves, 0);
    EXPECT_EQ(summary.failedSaves, 5);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "save: cannot write"));
    EXPECT_NE(out.str().find("saves FAILED (the log says why)"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("play: progress was not kept: 5 saves failed"), std::string::npos)
        << err.str();
}

// A person who plays comes back to their own data folder; the autopilot's demo takes a fresh one.
TEST_F(PlayTest, APersonPlaysOnTheirOwnDataFolderAndTheDemoOnAFreshOne) {
    test::TempFolder home("play-home");
    std::optional<std::string> previous;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"))
        previous = xdg;
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    // No keys: the terminal play ends at once, after the start.
    const int keys = ::dup(STDIN_FILENO);
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, STDIN_FILENO);
    PlayOptions person;
    person.interactive = true;
    person.bundles = Bundles();
    RunPlay(GameSettings(), person, out, err);
    ::dup2(keys, STDIN_FILENO);
    ::close(keys);
    ::close(none);
    const std::string own = (home.Path() / "mirewind").string();
    EXPECT_NE(out.str().find("play: data in " + own + "\n"), std::string::npos) << out.str();

    out.str("");
    PlayOptions demo;
    demo.quiet = true;
    demo.stages = 1;
    demo.bundles = Bundles();
    ASSERT_EQ(RunPlay(GameSettings(), demo, out, err), 0) << err.str();
    EXPECT_EQ(out.str().find("play: data in " + own), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("play: data in " + std::filesystem::temp_directory_path().string()),
              std::string::npos)
        << out.str();
    if (previous)
        setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace mirewind
