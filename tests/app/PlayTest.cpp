#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "app/Play.h"
#include "app/PlayFixture.h"
#include "platform/engine/Log.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// The game's settings and content, with the bundles its recipe builds in a folder of the
// test's own and the run's data in another.
class PlayTest : public test::PlaySuite {
  protected:
    int Play(PlayOptions options, PlaySummary* summary = nullptr,
             const std::filesystem::path& dataFolder = {}) {
        if (options.bundles.empty())
            options.bundles = Bundles();
        options.data = dataFolder.empty() ? data.Path() : dataFolder;
        return RunPlay(GameSettings(), options, out, err, summary);
    }

    test::TempFolder data{"play-data"};
    engine::LogCapture log;
    std::ostringstream out, err;
};

TEST_F(PlayTest, PlaysTwoStagesFromTheTitleThroughTheDownloadAndBackToTheEntrance) {
    PlaySummary summary;
    ASSERT_EQ(Play({}, &summary), 0) << err.str() << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("play: data in " + data.Path().string()), std::string::npos) << text;
    EXPECT_NE(text.find("served at http://127.0.0.1:"), std::string::npos) << text;
    EXPECT_NE(text.find("download: "), std::string::npos) << "the progress is shown\n" << text;
    EXPECT_NE(text.find("hud     1 s  Title"), std::string::npos) << text;
    EXPECT_NE(text.find("MainStage  00:00  lives "), std::string::npos) << text;
    EXPECT_NE(
        text.find("scenes visited:   Title -> DownloadAssetBundle -> Classroom -> Entrance -> "
                  "Shop -> Entrance -> Missions -> Entrance -> Loading -> MainStage -> "
                  "Entrance -> Loading -> MainStage -> Entrance"),
        std::string::npos)
        << text;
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
    options.bundles = empty.Path();
    EXPECT_NE(Play(options), 0);
    EXPECT_NE(err.str().find("play: no built bundles in " + empty.Path().string()),
              std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace mirewind
