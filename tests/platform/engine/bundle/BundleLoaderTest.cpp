/*
 * Runs the bundle loader first on its URLs alone, with no server, and then on whole levels fetched
 * from a server the fixture fills. Publishing a bundle gives back its hash; the hashes go into a
 * catalogue, published under the platform folder's name, and the loader reads that catalogue
 * before it can resolve a level's dependencies. Loads are asynchronous, so a test starts one, runs
 * the game until the operation is done, and then looks at the error, the active scene, the
 * reference counts and the cache. A restart gives a loader that must be set up again, while the
 * download cache carries over.
 */
#include "platform/engine/bundle/BundleLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleLoadOperation.h"
#include "platform/engine/bundle/BundleServing.h"

namespace mirewind::engine::test {
namespace {

using ::testing::HasSubstr;

TEST(BundleLoaderUrlTest, TheBaseIsTheSourceASlashAndThePlatformFolder) {
    Runtime rt{TestSettings()};
    auto& loader = rt.Service<BundleLoader>();
    EXPECT_EQ(loader.PlatformFolder(), "Android");
    // Without a source the base stays empty and does not become "/Android/".
    EXPECT_EQ(loader.BaseURL(), "");

    struct Case {
        const char* source;
        const char* platform;
        const char* base;
    };
    // Sources come with and without a trailing slash, and both must give exactly one slash before
    // the folder.
    const Case cases[] = {
        {"http://example.test/bundles/mirewind", "Android",
         "http://example.test/bundles/mirewind/Android/"},
        {"http://example.test/bundles/mirewind/", "Android",
         "http://example.test/bundles/mirewind/Android/"},
        {"https://storage.example.test/b/mirewind", "iOS",
         "https://storage.example.test/b/mirewind/iOS/"},
        {"https://storage.example.test/b/mirewind/", "WebGL",
         "https://storage.example.test/b/mirewind/WebGL/"},
    };
    for (const auto& c : cases) {
        // One loader serves all the cases, so each case also shows that a new folder and source
        // replace those of the case before.
        ASSERT_TRUE(loader.SetPlatformFolder(c.platform));
        loader.SetSourceURL(c.source);
        EXPECT_EQ(loader.BaseURL(), c.base) << c.source;
        EXPECT_EQ(loader.BundleURL("stage"), std::string(c.base) + "stage") << c.source;
    }
    // A refused name changes nothing: the folder is still "WebGL", left by the last case.
    // "../Android" is refused although it ends in a known folder, so the name has to match as a
    // whole.
    EXPECT_FALSE(loader.SetPlatformFolder("Amiga"));
    EXPECT_FALSE(loader.SetPlatformFolder("../Android"));
    EXPECT_EQ(loader.PlatformFolder(), "WebGL");
}

TEST(BundleLoaderUrlTest, ThePlatformFolderMayComeFromTheSettings) {
    Settings settings = TestSettings();
    // Set before the runtime is built, since the runtime is given the settings in its constructor.
    settings.Set("bundles.platform", "OSX");
    Runtime rt{settings};
    auto& loader = rt.Service<BundleLoader>();
    loader.SetSourceURL("http://h/b");
    // The first "OSX" is the folder and the second the bundle; a catalogue, named after its
    // folder, has a URL of this shape.
    EXPECT_EQ(loader.BundleURL("OSX"), "http://h/b/OSX/OSX");
}

// A stage bundle needing an audio bundle, a second stage sharing it, and the catalogue of
// the three; the run starts in the content folder's scene "Before".
class BundleLoaderTest : public BundleServing {
  protected:
    // The three bundles go first because the catalogue lists the hashes their publishing returns,
    // and Begin comes last because it reads that catalogue.
    BundleLoaderTest() {
        content.Scene("Before", R"({"objects": [{"name": "BeforeRoot"}]})");
        audio = Publish("audio", AudioBundle({"Drip"}));
        stage = Publish("stage", SceneBundle("MainStage"));
        crypt = Publish("crypt", SceneBundle("Crypt"));
        PublishCatalogue();
        Begin();
    }
    // Lists whatever hashes the members hold at the moment of the call. A test that changes a
    // bundle must store the new hash in its member first, or the catalogue will name the old
    // content.
    void PublishCatalogue() {
        Publish("Android", CatalogueBundle({{"audio", audio, {}},
                                            {"stage", stage, {"audio"}},
                                            {"crypt", crypt, {"audio"}}}));
    }
    // In the scene "Before", with the loader's source set and its catalogue read.
    void Begin() {
        // Every new run needs this again, and the source must be set before Initialize, which
        // fetches the catalogue from it.
        ASSERT_TRUE(rt->Scenes().LoadNow("Before"));
        Loader().SetSourceURL(Base());
        Loader().SetProgressListener([this](float f) { heard.push_back(f); });
        auto init = Loader().Initialize();
        ASSERT_TRUE(Wait(*init));
        ASSERT_EQ(init->Error(), "");
    }
    BundleLoader& Loader() { return rt->Service<BundleLoader>(); }
    // False when the operation did not finish in the time RunUntil allows, so callers assert on it
    // before they read any result.
    bool Wait(const BundleLoadOperation& op) {
        return RunUntil([&] { return op.IsDone(); });
    }
    std::string ActiveScene() { return rt->Scenes().ActiveSceneName(); }

    // The hashes of the published bundles, used both for the catalogue and to work out cache keys.
    std::string audio, stage, crypt;
    // Progress values in the order reported, gathered over all the runs of a test.
    std::vector<float> heard;
};

TEST_F(BundleLoaderTest, ALevelComesOutOfItsBundleWithItsDependencies) {
    EXPECT_EQ(Cache().Count(), 0u);  // the catalogue is never cached

    auto op = Loader().LoadLevelAsync("stage", "MainStage", false);
    // The load has only been asked for; nothing can be finished until the game runs.
    EXPECT_FALSE(op->IsDone());
    ASSERT_TRUE(Wait(*op));
    EXPECT_EQ(op->Error(), "");
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(ActiveScene(), "MainStage");
    EXPECT_TRUE(rt->GetWorld().Find("MainStageRoot"));
    // The load is not additive, so the objects of the scene before it must be gone.
    EXPECT_FALSE(rt->GetWorld().Find("BeforeRoot"));

    // One level request counts once on its own bundle and once on each bundle that one needs.
    EXPECT_EQ(Loader().ReferenceCount("stage"), 1);
    EXPECT_EQ(Loader().ReferenceCount("audio"), 1);
    ASSERT_TRUE(Loader().LoadedBundle("audio"));
    EXPECT_TRUE(Loader().LoadedBundle("audio")->Contains("Drip", "AudioClip"));
    EXPECT_TRUE(Cache().Contains(DownloadCache::KeyForHash("stage", stage)));
    EXPECT_TRUE(Cache().Contains(DownloadCache::KeyForHash("audio", audio)));

    // Without this the loop below would pass even if no progress were ever reported.
    ASSERT_FALSE(heard.empty());
    for (float f : heard) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

// A stage needing more bundles than may be fetched at once: they come a few at a time, in
// the order asked for, every one of them checked, cached and mounted; a new run finds them
// all in the cache and does not wait its turn for any.
TEST_F(BundleLoaderTest, ManyDependenciesAreFetchedAFewAtATimeAndAllArrive) {
    // Several full rounds and a partial one: with a limit of 4, say, this makes 14 bundles,
    // fetched as 4, 4, 4 and 2 if they went in even rounds.
    const int count = static_cast<int>(BundleLoader::kMaxDownloads) * 3 + 2;
    std::vector<Listed> listed{{"audio", audio, {}}};
    std::vector<std::string> needs;
    for (int i = 0; i < count; ++i) {
        std::string name = "part" + std::to_string(i);
        listed.push_back({name, Publish(name, AudioBundle({"Clip" + std::to_string(i)})), {}});
        needs.push_back(name);
    }
    listed.push_back({"many", Publish("many", SceneBundle("Many")), needs});
    // Takes the place of the fixture's catalogue on the server. The loader has already read the
    // old one, hence the new run.
    Publish("Android", CatalogueBundle(listed));
    StartRun();
    Begin();

    auto& net = rt->Service<WebRequestService>();
    size_t most = 0;
    auto op = Loader().LoadLevelAsync("many", "Many", false);
    ASSERT_TRUE(RunUntil([&] {
        // Sampled each time the condition is tested, to catch the highest number of requests in
        // flight.
        most = std::max(most, net.ActiveCount());
        return op->IsDone();
    }));
    EXPECT_EQ(op->Error(), "");
    EXPECT_EQ(ActiveScene(), "Many");
    // Equality checks two things: the limit is not exceeded, and the downloads do run side by side
    // up to it.
    EXPECT_EQ(most, BundleLoader::kMaxDownloads);
    for (const auto& name : needs)
        EXPECT_EQ(Loader().ReferenceCount(name), 1) << name;
    // Finding the clip of the last part through the assets shows that the bundle was mounted, not
    // merely downloaded.
    EXPECT_NE(rt->Assets().Find<AudioClip>("Clip" + std::to_string(count - 1)), nullptr);
    // The parts and the stage itself. The audio bundle is listed too, but nothing here needs it,
    // so it is not fetched.
    EXPECT_EQ(Cache().Count(), static_cast<size_t>(count) + 1);

    StartRun();
    Begin();
    auto again = Loader().LoadLevelAsync("many", "Many", false);
    // Exactly two steps, with the check made before the wait: once the level is done, the bundles
    // would be mounted whether they had queued or not.
    rt->Step();  // the level asks for its bundles
    rt->Step();  // and those the cache answered are mounted
    for (const auto& name : needs)
        EXPECT_NE(Loader().LoadedBundle(name), nullptr) << name << " waited for a download place";
    ASSERT_TRUE(Wait(*again));
    EXPECT_EQ(again->Error(), "");
}

TEST_F(BundleLoaderTest, LoadedBundlesAreSharedAndCounted) {
    auto first = Loader().LoadLevelAsync("stage", "MainStage", false);
    ASSERT_TRUE(Wait(*first));
    // Kept for comparison: the second level must use this same bundle object, not an equal one
    // opened anew.
    auto audioBundle = Loader().LoadedBundle("audio");

    // Gone from the server: only a shared, loaded copy can serve the second level now.
    Unpublish("audio");
    auto second = Loader().LoadLevelAsync("crypt", "Crypt", false);
    ASSERT_TRUE(Wait(*second));
    EXPECT_EQ(second->Error(), "");
    EXPECT_EQ(ActiveScene(), "Crypt");
    EXPECT_EQ(Loader().LoadedBundle("audio"), audioBundle);
    EXPECT_EQ(Loader().ReferenceCount("audio"), 2);

    // Unloading a stage also gives up its hold on the audio: the count goes from 2 to 1 here and
    // to 0 with the crypt, and only then does the audio bundle go.
    Loader().UnloadBundle("stage");
    EXPECT_EQ(Loader().ReferenceCount("stage"), 0);
    EXPECT_EQ(Loader().LoadedBundle("stage"), nullptr);
    EXPECT_EQ(Loader().ReferenceCount("audio"), 1);
    Loader().UnloadBundle("crypt");
    EXPECT_EQ(Loader().LoadedBundle("audio"), nullptr);
}

TEST_F(BundleLoaderTest, ANewRunLoadsTheLevelFromTheCacheByItsHash) {
    // Fills the cache for the run that follows.
    ASSERT_TRUE(Wait(*Loader().LoadLevelAsync("stage", "MainStage", false)));
    StartRun();
    Unpublish("stage");
    Unpublish("audio");
    // The catalogue is still on the server, so this succeeds; only the bundles themselves are
    // gone.
    Begin();
    auto op = Loader().LoadLevelAsync("stage", "MainStage", false);
    ASSERT_TRUE(Wait(*op));
    EXPECT_EQ(op->Error(), "");
    EXPECT_EQ(ActiveScene(), "MainStage");

    // A new catalogue with another hash for the stage: the cached copy is not used.
    StartRun();
    // Storing the new hash matters, as PublishCatalogue reads it from the member. The audio is
    // still unpublished, but its hash is unchanged, so its cached copy serves.
    stage = Publish("stage", SceneBundle("MainStage", {"Echo"}));
    PublishCatalogue();
    Begin();
    auto changed = Loader().LoadLevelAsync("stage", "MainStage", false);
    ASSERT_TRUE(Wait(*changed));
    EXPECT_EQ(changed->Error(), "");
    // Only the new bundle has "Echo", so finding it rules out the old cached copy.
    EXPECT_TRUE(Loader().LoadedBundle("stage")->Contains("Echo", "AudioClip"));
}

TEST_F(BundleLoaderTest, ABundleThatFailsEndsTheLevelWithItsErrorAndLoadsNoScene) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string error;
    };
    // Each case damages what the server holds and leaves the catalogue as it was, so the loader
    // still expects the original hashes.
    const std::vector<Case> cases = {
        {"stage missing on the server", [&] { Unpublish("stage"); }, "404"},
        {"stage is not a bundle", [&] { Publish("stage", "not a zip at all"); },
         "stage is not a valid asset bundle."},
        {"stage does not match its hash",
         [&] { Publish("stage", SceneBundle("MainStage", {"X"})); }, "stage: hash mismatch"},
        // An earlier case may have left a whole copy of the audio in the cache, when its
        // download finished before the stage's failed; the dependency must be missing there too.
        {"a dependency is missing",
         [&] {
             Unpublish("audio");
             Cache().Remove(DownloadCache::KeyForHash("audio", audio));
         },
         "404"},
    };
    for (const auto& c : cases) {
        c.spoil();
        auto op = Loader().LoadLevelAsync("stage", "MainStage", false);
        ASSERT_TRUE(Wait(*op)) << c.what;
        EXPECT_THAT(op->Error(), HasSubstr(c.error)) << c.what;
        EXPECT_TRUE(op->Failed()) << c.what;
        EXPECT_EQ(ActiveScene(), "Before") << c.what;
        EXPECT_EQ(Loader().ReferenceCount("stage"), 0) << c.what;
        EXPECT_EQ(Loader().ReferenceCount("audio"), 0) << c.what;
        // The failure must reach the log as well as the operation.
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << c.what;
        // Whatever the cache kept is whole: its bytes have the hash its key names.
        for (const auto& key : {DownloadCache::KeyForHash("stage", stage),
                                DownloadCache::KeyForHash("audio", audio)}) {
            // A bundle that was not cached is fine; one that was must be intact.
            if (auto bytes = Cache().Read(key)) {
                // A SHA-256 written in hex has 64 digits, and they are the end of the key.
                EXPECT_EQ(Sha256::Hex(*bytes), key.substr(key.size() - 64)) << c.what;
            }
        }

        // Mended, the same level loads.
        Publish("stage", SceneBundle("MainStage"));
        // Built from the same arguments as in the constructor, because the catalogue still lists
        // those hashes.
        Publish("audio", AudioBundle({"Drip"}));
        // Cleared so that a message from this case cannot satisfy the next one; two cases look for
        // the same "404".
        log.Clear();
        ASSERT_TRUE(rt->Scenes().LoadNow("Before"));
    }
    // The same loader, after all the failures: none of them may leave anything behind that blocks
    // a good load.
    auto op = Loader().LoadLevelAsync("stage", "MainStage", false);
    ASSERT_TRUE(Wait(*op));
    EXPECT_EQ(op->Error(), "");
    EXPECT_EQ(ActiveScene(), "MainStage");
}

TEST_F(BundleLoaderTest, LevelsThatCannotStartSayWhy) {
    struct Case {
        const char* bundle;
        const char* scene;
        bool additive;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"nowhere", "MainStage", false, "nowhere is not in the bundle catalogue."},
        {"stage", "Elsewhere", false, "There is no scene with name \"Elsewhere\" in stage."},
        {"stage", "MainStage", true, "additive scene loads are not supported"},
    };
    // The messages are compared whole here. No reference may remain even where the bundle is
    // listed and only the scene is wrong.
    for (const auto& c : cases) {
        auto op = Loader().LoadLevelAsync(c.bundle, c.scene, c.additive);
        ASSERT_TRUE(Wait(*op)) << c.bundle;
        EXPECT_EQ(op->Error(), c.error);
        EXPECT_EQ(ActiveScene(), "Before");
        EXPECT_EQ(Loader().ReferenceCount("stage"), 0);
    }
}

TEST_F(BundleLoaderTest, ACatalogueThatCannotBeHadFailsTheLevelsAfterIt) {
    StartRun();
    Unpublish("Android");
    // Set up by hand, since Begin asserts that the catalogue can be read.
    Loader().SetSourceURL(Base());
    auto init = Loader().Initialize();
    // Asked for while the catalogue is still on its way. The level must end with an error of its
    // own and not wait forever.
    auto level = Loader().LoadLevelAsync("stage", "MainStage", false);
    ASSERT_TRUE(Wait(*init));
    EXPECT_THAT(init->Error(), HasSubstr("404"));
    ASSERT_TRUE(Wait(*level));
    EXPECT_EQ(level->Error(), "the bundle catalogue is not loaded");
    EXPECT_EQ(Cache().Count(), 0u);

    // A sound bundle with no catalogue inside, which is a different failure from a missing file.
    // It also shows that Initialize can be tried again after it failed.
    Publish("Android", SceneBundle("NoCatalogue"));
    auto again = Loader().Initialize();
    ASSERT_TRUE(Wait(*again));
    EXPECT_EQ(again->Error(), "Android holds no bundle catalogue.");
}

}  // namespace
}  // namespace mirewind::engine::test
