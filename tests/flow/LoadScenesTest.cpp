/*
 * Checks how a loader scene chooses between two hosts, fetches a stage bundle listed in a
 * catalogue and opens the scene inside it. The fixture writes both bundles to one folder, which
 * two local servers offer, so only the address in use tells them apart. Tests start the servers,
 * load the loader scene and pump frames until the scene or a log line appears. The progress
 * display is also tested alone by calling its handler directly, without servers.
 */
#include <gtest/gtest.h>

#include <string>

#include "flow/DeliveryFixture.h"
#include "flow/LoadScenes.h"
#include "platform/engine/bundle/BundleLoader.h"
#include "platform/engine/bundle/Sha256.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {
namespace {

using engine::LogLevel;

// The scene that loads the stage: the loader with its bar and percentage.
constexpr const char* kLoaderScene = R"({"objects": [
    {"name": "Loader", "components": [{"type": "LoadScenes", "sceneAssetBundle": "stage",
        "sceneName": "Hall", "progressImage": "Bar", "progressText": "Percent"}]},
    {"name": "Bar", "components": [{"type": "Image"}]},
    {"name": "Percent", "components": [{"type": "Text", "text": "start"}]}]})";

// Two servers with the same bundles: the game's web server (which may or may not have the
// hosting-info file) and the cloud storage.
class LoadScenesTest : public test::DeliveryTest {
  protected:
    // The stage has to be written before the catalogue, since the catalogue records the hash of
    // the finished file. The catalogue itself is a bundle named "Android", like the folder it lies
    // in.
    void SetUp() override {
        content.Scene("Loader", kLoaderScene);
        engine::BundleWriter stage;
        ASSERT_TRUE(stage.AddScene("Hall", R"({"objects": [{"name": "Pillar"}]})"));
        std::string error;
        ASSERT_TRUE(stage.Write(bundles.Path() / "Android" / "stage", &error)) << error;
        auto hash = engine::Sha256::FileHex(bundles.Path() / "Android" / "stage");
        ASSERT_TRUE(hash);
        engine::BundleWriter catalogue;
        // The nested braces under "bundles" make an array with one object in it, the entry for
        // "stage".
        ASSERT_TRUE(catalogue.AddAsset(nlohmann::json{
            {"type", "BundleCatalogue"},
            {"name", "catalogue"},
            {"bundles",
             {{{"name", "stage"}, {"hash", *hash}, {"dependencies", nlohmann::json::array()}}}}}))
            << catalogue.Error();
        ASSERT_TRUE(catalogue.Write(bundles.Path() / "Android" / "Android", &error)) << error;
    }
    // Call this before loading the loader scene, so that both addresses are set when the loader
    // starts. The ports exist only after Start. The web server's setting is a bare host and port,
    // while the cloud's is a full base URL. The flag decides whether the web server offers the
    // hosting-info file; the cloud server is created without it.
    void StartServers(bool hostingInfo) {
        web = std::make_unique<BundleServer>(bundles.Path(), hostingInfo);
        cloud = std::make_unique<BundleServer>(bundles.Path(), false);
        ASSERT_TRUE(web->Start(0) && cloud->Start(0));
        rt.GetSettings().Set(LoadScenes::kWebServerHostSetting,
                             "127.0.0.1:" + std::to_string(web->Port()));
        rt.GetSettings().Set(LoadScenes::kCloudStorageSetting, cloud->BaseUrl());
    }
    bool InHall() { return rt.Scenes().ActiveSceneName() == "Hall"; }
    std::string Percent() const {
        return world.Find("Percent")->GetComponent<engine::Text>()->GetText();
    }

    std::unique_ptr<BundleServer> web;
    std::unique_ptr<BundleServer> cloud;
};

TEST_F(LoadScenesTest, WithTheHostingInfoTheBundlesComeFromTheGamesWebServer) {
    StartServers(true);
    ASSERT_TRUE(rt.Scenes().LoadNow("Loader"));
    ASSERT_TRUE(Pump([&] { return InHall(); }));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "DownloadHostingInfo()"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "www:0"));
    EXPECT_FALSE(log.Contains("vornel.txt not found on server"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "initialize()"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "initializeLevelAsync()"));
    // The closing message can come after the scene is already active, so up to 50 more frames are
    // allowed for it.
    ASSERT_TRUE(Pump([&] { return log.Contains("Finished loading scene Hall in "); }, 50));
    // The web server's address gets the /bundles/mirewind/ path in front of the platform folder,
    // unlike the cloud address, which is followed by /Android/ directly.
    EXPECT_EQ(rt.Service<engine::BundleLoader>().BaseURL(),
              "http://127.0.0.1:" + std::to_string(web->Port()) + "/bundles/mirewind/Android/");
    EXPECT_NE(world.Find("Loader"), nullptr) << "the loader outlives the scene change";
    EXPECT_NE(world.Find("Pillar"), nullptr);
}

TEST_F(LoadScenesTest, WithoutTheHostingInfoTheCloudStorageServesTheBundles) {
    StartServers(false);
    ASSERT_TRUE(rt.Scenes().LoadNow("Loader"));
    ASSERT_TRUE(Pump([&] { return InHall(); }));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "vornel.txt not found on server"));
    // Both servers hold the same files, so the base address is what proves that the cloud was
    // chosen.
    EXPECT_EQ(rt.Service<engine::BundleLoader>().BaseURL(), cloud->BaseUrl() + "/Android/");
}

TEST_F(LoadScenesTest, ProgressShowsAsAScaledBarAndAPercentageWithTwoDecimals) {
    ASSERT_TRUE(rt.Scenes().LoadNow("Loader"));
    auto* loader = world.Find("Loader")->GetComponent<LoadScenes>();
    // The loader's own routines would go on reporting progress; stopping them leaves the calls
    // below as the only source of what is shown.
    loader->StopAllRoutines();
    struct Case {
        const char* culture;
        float f;
        const char* text;
    };
    // A fraction of 0.5 reads "50.00%" in en-US, but "50,00" with a no-break space before the sign
    // in de-DE, so an ordinary space would not match.
    for (Case c : {Case{"en-US", 0.5f, "50.00%"}, Case{"en-US", 0.0f, "0.00%"},
                   Case{"en-US", 1.0f, "100.00%"}, Case{"de-DE", 0.5f, "50,00\u00A0%"}}) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.text);
        // The culture is set before each report because the text is formed during OnProgress.
        rt.GetDevice().SetCulture(c.culture);
        loader->OnProgress(c.f);
        EXPECT_EQ(Percent(), c.text);
        EXPECT_EQ(world.Find("Bar")->transform().LocalScale(), glm::vec3(c.f, 1.0f, 1.0f));
    }
}

TEST_F(LoadScenesTest, ASceneBundleThatCannotBeHadLeavesTheSceneAndTheProgressAlone) {
    StartServers(true);
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    // The cases build on each other: the first removes the stage file, and the second puts plain
    // text in its place. The catalogue keeps the entry for the original bundle throughout, so it
    // is the stage download that goes wrong.
    const std::vector<Case> cases = {
        {"missing", [&] { std::filesystem::remove(bundles.Path() / "Android" / "stage"); }},
        {"not a bundle", [&] { WriteFile("stage", "plain text"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        log.Clear();
        ASSERT_TRUE(rt.Scenes().LoadNow("Loader"));
        ASSERT_TRUE(Pump([&] { return log.Contains("Loading scene Hall from stage failed"); }));
        // Ten further frames would reveal a scene change or a completed bar arriving after the
        // failure was logged.
        Pump([] { return false; }, 10);
        EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Loader");
        EXPECT_NE(Percent(), "100.00%") << "a failed download does not show as complete";
        EXPECT_LT(world.Find("Bar")->transform().LocalScale().x, 1.0f);
        EXPECT_FALSE(log.Contains("Finished loading scene"));
        // The loader survives scene changes, so it is destroyed by hand; otherwise the next case
        // would start with two loaders, and a search by name could return the old one.
        world.DestroyImmediate(*world.Find("Loader"));
    }
}

}  // namespace
}  // namespace mirewind
