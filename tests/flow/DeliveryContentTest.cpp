/*
 * Runs the shipped download, classroom and loading scenes end to end. BuildAndServe makes bundles
 * out of the content folder, starts a local server over them and points the audio keeper at it, so
 * it has to come before the download scene is loaded. The tests then pump until a scene or state
 * is reached, instead of counting frames, and use the log to tell which way the content came.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "app/BundleCommand.h"
#include "flow/DeliveryFixture.h"
#include "flow/LegacyAssetBundleManager.h"
#include "flow/LoadScenes.h"
#include "platform/engine/ContentSource.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// The shipped scenes over the game's content, with the bundles the game's recipe builds
// served on loopback the way the game's web server lays them out.
class DeliveryContentTest : public test::DeliveryTest {
  protected:
    DeliveryContentTest() {
        // Taken from the source directory fixed at build time, so the tests do not depend on where
        // they are run from.
        rt.Loader().AddSource(
            std::make_shared<engine::ContentFolder>(std::string(MIREWIND_SOURCE_DIR) + "/content"));
    }
    void BuildAndServe() {
        std::ostringstream out, err;
        // Build answers 0 on success. Its output is captured, and the error text is shown only if
        // the build fails.
        ASSERT_EQ(BundleCommand(std::string(MIREWIND_SOURCE_DIR) + "/content", bundles.Path())
                      .Build(out, err, false),
                  0)
            << err.str();
        // Port 0 lets the system pick a free port, so the address can be read only once the server
        // has started.
        ASSERT_TRUE(server.Start(0));
        rt.GetSettings().Set(LegacyAssetBundleManager::kUrlSetting,
                             server.BaseUrl() + "/Android/audio");
    }
    bool In(const char* scene) { return rt.Scenes().ActiveSceneName() == scene; }

    // `bundles` belongs to the base class, which is constructed before this member and destroyed
    // after it, so its path is valid for as long as the server exists.
    BundleServer server{bundles.Path(), true};
};

TEST_F(DeliveryContentTest, TheShippedDownloadAndClassroomScenesLoad) {
    // Needs no server: the scenes only have to load from the content folder, and no bundle is
    // built here.
    for (const char* scene : {"DownloadAssetBundle", "Classroom"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(rt.Scenes().LoadNow(scene))
            << ::testing::PrintToString(rt.Loader().LastErrors());
    }
}

TEST_F(DeliveryContentTest, TheDownloadSceneFetchesTheBuiltAudioBundleAndTheClassroomPlaysFromIt) {
    BuildAndServe();
    ASSERT_TRUE(rt.Scenes().LoadNow("DownloadAssetBundle"))
        << ::testing::PrintToString(rt.Loader().LastErrors());
    // This pointer is used again after the classroom has replaced the download scene, so the
    // keeper has to outlive the scene it came from.
    auto* keeper = world.FindComponent<LegacyAssetBundleManager>();
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(keeper->progress.Get(), nullptr) << "the status line is bound";
    ASSERT_NE(keeper->quit.Get(), nullptr) << "the quit button is bound";
    // The button is bound but starts hidden.
    EXPECT_FALSE(keeper->quit->gameObject().ActiveSelf());

    ASSERT_TRUE(Pump([&] { return In("Classroom"); }));
    engine::AudioSource* chime = world.Find("Chime")->GetComponent<engine::AudioSource>();
    ASSERT_TRUE(Pump([&] { return chime->IsPlaying(); }, 3)) << "the chime plays at once";
    const auto& clip = chime->clip;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "StageDoorCreak");
    // Compares the clip objects themselves, so another clip of the same name would not pass.
    EXPECT_EQ(clip, keeper->LoadBundle<engine::AudioClip>("StageDoorCreak", ""))
        << "the clip is the bundle's own";
    EXPECT_FALSE(log.Contains("alt audio:"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// The loading screen takes the stage out of the scene bundle once the game went the bundle
// way at the title (the audio keeper is there), and out of the content folder otherwise.
TEST_F(DeliveryContentTest, TheLoadingScreenTakesTheMainStageOutOfTheBuiltSceneBundle) {
    BuildAndServe();
    // Host and port without a scheme, unlike the audio setting, which is a full URL.
    rt.GetSettings().Set(LoadScenes::kWebServerHostSetting,
                         "127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(rt.Scenes().LoadNow("Loading"));
    ASSERT_TRUE(Pump([&] { return In("MainStage"); }));
    // Has to be checked before the second round, because the log keeps its lines and the bundle
    // way is taken further down.
    EXPECT_FALSE(log.Contains("initializeLevelAsync()")) << "no keeper: the content folder's stage";

    // Going through the download scene creates the keeper, which is still there when the loading
    // screen opens for the second time.
    ASSERT_TRUE(rt.Scenes().LoadNow("DownloadAssetBundle"));
    ASSERT_TRUE(Pump([&] { return In("Classroom"); }));
    ASSERT_TRUE(rt.Scenes().LoadNow("Loading"));
    ASSERT_TRUE(Pump([&] { return log.Contains("Finished loading scene MainStage in "); }))
        << ::testing::PrintToString(rt.Loader().LastErrors());
    EXPECT_TRUE(In("MainStage"));
    EXPECT_FALSE(log.Contains("vornel.txt not found on server"));
    EXPECT_FALSE(log.Contains(LogLevel::Error, "Loading scene"));
}

}  // namespace
}  // namespace mirewind
