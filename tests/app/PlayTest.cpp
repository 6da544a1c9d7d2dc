#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/BundleCommand.h"
#include "app/Play.h"
#include "flow/DeliveryFixture.h"
#include "platform/engine/Log.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// The game's settings and content, with the bundles its recipe builds in a folder of the
// test's own and the run's data in another.
class PlayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        bundles_ = new test::TempFolder("play-bundles");
        std::ostringstream out, err;
        built_ = BundleCommand(std::string(MIREWIND_SOURCE_DIR) + "/content", bundles_->Path())
                     .Build(out, err, false) == 0;
    }
    static void TearDownTestSuite() {
        delete bundles_;
        bundles_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(built_) << "the game's bundles build"; }

    int Play(PlayOptions options) {
        engine::Settings settings;
        settings.Load(std::string(MIREWIND_SOURCE_DIR) + "/config/settings.json");
        settings.Set("content.folder", std::string(MIREWIND_SOURCE_DIR) + "/content");
        if (options.bundles.empty())
            options.bundles = bundles_->Path();
        options.data = data.Path();
        return RunPlay(std::move(settings), options, out, err);
    }

    static inline test::TempFolder* bundles_ = nullptr;
    static inline bool built_ = false;
    test::TempFolder data{"play-data"};
    engine::LogCapture log;
    std::ostringstream out, err;
};

TEST_F(PlayTest, PlaysFromTheTitleThroughTheDownloadAndTheClassroomToTheEntrance) {
    ASSERT_EQ(Play({}), 0) << err.str() << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("play: data in " + data.Path().string()), std::string::npos) << text;
    EXPECT_NE(text.find("served at http://127.0.0.1:"), std::string::npos) << text;
    EXPECT_NE(text.find("download: "), std::string::npos) << "the progress is shown\n" << text;
    EXPECT_NE(text.find("hud  1 s  frame "), std::string::npos) << text;
    EXPECT_NE(text.find("scenes visited:   Title -> DownloadAssetBundle -> Classroom -> Entrance"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("frames simulated: "), std::string::npos) << text;
    EXPECT_NE(text.find("real time taken:  "), std::string::npos) << text;
    EXPECT_TRUE(log.Contains("autopilot: press StartButton"));
    EXPECT_FALSE(log.Contains(LogLevel::Error, "download error"));
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "cache")) << "the cache is the run's own";
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "prefs.sqlite")) << "so is the store";
    EXPECT_TRUE(err.str().empty()) << err.str();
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
    EXPECT_NE(err.str().find("play: the entrance was not reached within 1 s of game time"),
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
