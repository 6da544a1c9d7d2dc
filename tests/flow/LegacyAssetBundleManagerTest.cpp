/*
 * Drives the keeper of one downloaded audio bundle through transfers from a local bundle server.
 * Each test opens the download screen, steps frames until the classroom scene opens or the status
 * line settles, then looks at the log, the device and the keeper itself. The keeper outlives the
 * scene it came from, so tests that open the screen again first unload the old keeper and step a
 * frame. The fixture shares the URL setting, the served folder and the download cache between
 * successive openings within a test, which is how cached and fresh copies are told apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "flow/DeliveryFixture.h"
#include "flow/LegacyAssetBundleManager.h"
#include "platform/engine/audio/AudioClip.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// The download screen in small: the keeper, its status line and the hidden quit button.
constexpr const char* kDownloadScene = R"({"objects": [
    {"name": "Keeper", "components": [{"type": "LegacyAssetBundleManager",
        "progress": "Progress", "quit": "Quit", "version": VERSION}]},
    {"name": "Progress", "components": [{"type": "Text"}]},
    {"name": "Quit", "active": false, "components": [{"type": "Button"}]}]})";

class LegacyAssetBundleManagerTest : public test::DeliveryTest {
  protected:
    // The bundle is on disk before the server starts, and the URL is read only after Start,
    // because with port 0 the port is not known until then.
    void SetUp() override {
        content.Scene("Classroom", R"({"objects": [{"name": "Desk"}]})");
        WriteAudioBundle("audio", {"theme"});
        ASSERT_TRUE(server.Start(0));
        UseUrl(server.BaseUrl() + "/Android/audio");
    }
    void UseUrl(const std::string& url) {
        audioUrl = url;
        rt.GetSettings().Set(LegacyAssetBundleManager::kUrlSetting, url);
    }
    // VERSION in the scene text is not valid JSON until it is replaced, so the scene is registered
    // anew on every call. The search is case-sensitive and skips the "version" key: version 3
    // turns `"version": VERSION` into `"version": 3`. The 7 is the length of the placeholder.
    void OpenDownloadScreen(int version = 1) {
        std::string text = kDownloadScene;
        text.replace(text.find("VERSION"), 7, std::to_string(version));
        content.Scene("DownloadAssetBundle", text);
        ASSERT_TRUE(rt.Scenes().LoadNow("DownloadAssetBundle"));
        keeper = world.FindComponent<LegacyAssetBundleManager>();
        ASSERT_NE(keeper, nullptr);
    }
    // The status line goes away with the download scene, so once the classroom is open this gives
    // "<gone>" instead of reaching through a null object.
    std::string Status() const {
        engine::GameObject* o = world.Find("Progress");
        return o ? o->GetComponent<engine::Text>()->GetText() : std::string("<gone>");
    }
    // The button starts inactive, where finding by name does not reach it.
    bool QuitShown() const {
        engine::Button* button = keeper->quit.Get();
        return button && button->gameObject().ActiveSelf();
    }
    bool InClassroom() { return rt.Scenes().ActiveSceneName() == "Classroom"; }
    // Runs the download screen until the classroom opens or the screen settles on `status`.
    void RunUntilClassroomOr(const std::string& status) {
        // A failed assertion here leaves only this helper and the test runs on, so callers check
        // the outcome they need themselves. Passing a text the screen does not show, such as
        // "never", waits for the classroom alone.
        ASSERT_TRUE(Pump([&] { return InClassroom() || Status() == status; }));
    }
    // Whether the held bundle gives the clip.
    bool Holds(const char* clip) {
        // Clearing first means that what a test reads from the log afterwards was written by this
        // lookup; earlier messages have to be checked before the call.
        log.Clear();
        return keeper->LoadBundle<engine::AudioClip>(clip, "") != nullptr;
    }

    // The served folder belongs to the base class, so it is created before the server and removed
    // after it.
    BundleServer server{bundles.Path(), false};
    std::string audioUrl;
    // Not owned. It stays usable after the download scene closes, but dangles once Unload has been
    // followed by a frame.
    LegacyAssetBundleManager* keeper = nullptr;
};

TEST_F(LegacyAssetBundleManagerTest, DownloadsTheBundleKeepsItAndOpensTheClassroom) {
    OpenDownloadScreen();
    rt.Step();
    EXPECT_EQ(rt.GetDevice().SleepTimeout(), -1) << "the screen stays awake while it downloads";
    RunUntilClassroomOr("never");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "www:" + audioUrl));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "loaded:False"));
    EXPECT_EQ(keeper->url, audioUrl);
    EXPECT_EQ(keeper->download, nullptr) << "the request is let go once its bundle is taken";
    EXPECT_EQ(rt.GetDevice().SleepTimeout(), -2) << "the system's sleep setting is back";
    EXPECT_EQ(world.FindComponent<LegacyAssetBundleManager>(), keeper)
        << "the keeper outlives the download scene";
    EXPECT_TRUE(Holds("theme"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(LegacyAssetBundleManagerTest, ASecondStartWhileTheBundleIsHeldOpensTheClassroomAtOnce) {
    OpenDownloadScreen();
    RunUntilClassroomOr("never");
    // With the server stopped, a second start can succeed only from the bundle already held.
    server.Stop();
    // Renaming the old desk makes the later search meaningful: an object called "Desk" can then
    // come only from a freshly loaded classroom.
    world.Find("Desk")->SetName("OldDesk");
    log.Clear();
    keeper->StartDownload();
    EXPECT_FALSE(log.Contains("www:")) << "nothing is downloaded";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "loaded:False"));
    rt.Step();
    EXPECT_TRUE(InClassroom());
    EXPECT_NE(world.Find("Desk"), nullptr) << "the classroom was opened anew";
}

TEST_F(LegacyAssetBundleManagerTest, TheCachedCopyServesTheSameVersionAndANewVersionDownloads) {
    OpenDownloadScreen(3);
    RunUntilClassroomOr("never");
    ASSERT_TRUE(Holds("theme"));
    // The server's bundle changes; only a raised version goes to fetch it.
    WriteAudioBundle("audio", {"rain"});
    // Version 3 goes first, while the cache holds only the "theme" bundle fetched under that
    // number, and must still give "theme". Version 4 has no cached copy, so it fetches the changed
    // bundle and gives "rain".
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        // The old keeper survives scene loads, so it has to be gone before the screen opens again,
        // or the search for a keeper could find the wrong one.
        keeper->Unload();
        rt.Step();
        OpenDownloadScreen(version);
        RunUntilClassroomOr("never");
        ASSERT_TRUE(InClassroom());
        EXPECT_EQ(Holds("theme"), version == 3);
        EXPECT_EQ(Holds("rain"), version == 4);
    }
}

TEST_F(LegacyAssetBundleManagerTest, AFailedOrWrongDownloadSaysTheBundleIsNullAndStays) {
    WriteFile("notes", "these are not the bundles you are looking for");
    // "notes" is served but is no bundle, while "missing" is not on the server at all; both must
    // end in the same status.
    for (const char* file : {"notes", "missing"}) {
        SCOPED_TRACE(file);
        UseUrl(server.BaseUrl() + "/Android/" + file);
        OpenDownloadScreen();
        RunUntilClassroomOr("assetbundle is null");
        EXPECT_EQ(Status(), "assetbundle is null");
        EXPECT_FALSE(QuitShown()) << "only a lost network offers the quit button";
        // A condition that is never true runs exactly five more frames, enough to notice a
        // classroom that opens late.
        Pump([] { return false; }, 5);
        EXPECT_FALSE(InClassroom());
        EXPECT_EQ(keeper->assetBundle, nullptr);
        keeper->Unload();
        rt.Step();
    }
}

TEST_F(LegacyAssetBundleManagerTest, LookupsWithoutABundleOrOfAMissingClipAreErrors) {
    UseUrl(server.BaseUrl() + "/Android/missing");
    OpenDownloadScreen();
    RunUntilClassroomOr("assetbundle is null");
    log.Clear();
    EXPECT_EQ(keeper->LoadBundle<engine::AudioClip>("theme", "Assets/theme.wav"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "AssetBundle is Null"));

    keeper->Unload();
    rt.Step();
    UseUrl(server.BaseUrl() + "/Android/audio");
    OpenDownloadScreen();
    RunUntilClassroomOr("never");
    log.Clear();
    // The path given is the name of a clip the bundle does hold, so a lookup that used the path
    // would find something and fail the test.
    EXPECT_EQ(keeper->LoadBundle<engine::AudioClip>("rain", "theme"), nullptr)
        << "the path plays no part in the lookup";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Asset not found at assetName rain"));
}

TEST_F(LegacyAssetBundleManagerTest, QuitLogsAndQuitsAndUnloadLetsTheKeeperGo) {
    OpenDownloadScreen();
    RunUntilClassroomOr("never");
    keeper->OnClickQuit();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "OnClickQuit"));
    EXPECT_TRUE(rt.GetDevice().QuitRequested());

    keeper->Unload();
    // The bundle is dropped within Unload, but the keeper can still be read until the next frame
    // removes it.
    EXPECT_EQ(keeper->assetBundle, nullptr);
    rt.Step();
    EXPECT_EQ(world.FindComponent<LegacyAssetBundleManager>(), nullptr);
}

}  // namespace
}  // namespace mirewind
