// Network and disk faults met on the game's download path: the audio-bundle keeper of the
// download screen and the stage loader of the loading screen, with their components set up as
// the shipped scenes set them up, fetching from a web server on loopback that fails on the
// files it is told to. A server that accepts and never answers, a body that never ends, a file
// other than the one the catalogue names, and a download cache that cannot be written: each
// must end the download with the text the game defines for it, keep nothing broken in the
// cache (whose index must read as the next start reads it), and leave the game able to fetch
// the same file once the fault is gone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flow/DeliveryFixture.h"
#include "flow/LegacyAssetBundleManager.h"
#include "flow/LoadScenes.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/bundle/BundleLoader.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/CachedDownload.h"
#include "platform/engine/bundle/DownloadCache.h"
#include "platform/engine/bundle/Sha256.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "reliability/NetworkFaultServer.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::DownloadCache;
using engine::LogLevel;
using Fault = test::NetworkFaultServer::Fault;
using ::testing::HasSubstr;

// The largest body a download may have here: far above the bundles, reached at once by a body
// that never ends.
constexpr std::uint64_t kMaxBodyBytes = 256 * 1024;
// Bundles carry this much noise, so that a disk that takes a file only this far refuses them
// while the cache's index still fits.
constexpr size_t kPaddingBytes = 64 * 1024;
constexpr rlim_t kDiskRoomBytes = 16 * 1024;
// Above a host that sends a byte every 50 ms, below one that sends 1 KiB in that time.
constexpr int kMinRate = 64;
// Far longer than any bundle here takes, far shorter than a steady body takes to reach the
// largest one.
constexpr int kTransferSeconds = 3;
// A limit set out of the way of the one under test.
constexpr int kLongTime = 30;
// A frame cap that only a hung download reaches: a silent server takes about a second.
constexpr int kFrameCap = 20000;

// The download screen and the loading screen, in small: the components with the fields the
// shipped scenes give them.
constexpr const char* kDownloadScene = R"({"objects": [
    {"name": "Keeper", "components": [{"type": "LegacyAssetBundleManager",
        "progress": "Progress", "quit": "Quit", "version": VERSION}]},
    {"name": "Progress", "components": [{"type": "Text"}]},
    {"name": "Quit", "active": false, "components": [{"type": "Button"}]}]})";
constexpr const char* kLoaderScene = R"({"objects": [
    {"name": "Loader", "components": [{"type": "LoadScenes", "sceneAssetBundle": "stage",
        "sceneName": "Hall", "progressImage": "Bar", "progressText": "Percent"}]},
    {"name": "Bar", "components": [{"type": "Image"}]},
    {"name": "Percent", "components": [{"type": "Text", "text": "start"}]}]})";

std::string Noise(size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

// While it lives, no file may grow past `bytes`, as on a disk with that much room left; a write
// past it fails (the signal such a write raises is ignored meanwhile, as the game would).
class DiskRoom {
  public:
    explicit DiskRoom(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = std::min(bytes, saved_.rlim_max);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~DiskRoom() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }
    DiskRoom(const DiskRoom&) = delete;
    DiskRoom& operator=(const DiskRoom&) = delete;

  private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

// A fault of the case under test: what breaks, and how it is mended.
struct Spoiler {
    std::function<void()> spoil;
    std::function<void()> mend;
};

class NetworkFaultTest : public test::DeliveryTest {
  protected:
    NetworkFaultTest() {
        engine::Settings& s = rt.GetSettings();
        s.Set("net.idleTimeout", 1);
        s.Set("net.connectTimeout", 2);
        s.Set("net.maxBodyBytes", kMaxBodyBytes);
        s.Set("net.minRate", kMinRate);
        s.Set("net.transferTimeout", kTransferSeconds);
        s.Set(LegacyAssetBundleManager::kUrlSetting, AudioUrl());
        s.Set(LoadScenes::kWebServerHostSetting, web.Host());
        s.Set(LoadScenes::kCloudStorageSetting, cloud.BaseUrl());
        content.Scene("Classroom", R"({"objects": [{"name": "Desk"}]})");
        content.Scene("Loader", kLoaderScene);
        std::ofstream(bundles.Path() / "vornel.txt") << "hosted here";

        engine::BundleWriter audio;
        EXPECT_TRUE(audio.AddAsset({{"type", "AudioClip"}, {"name", "theme"}, {"length", 4}}))
            << audio.Error();
        EXPECT_TRUE(audio.AddBytes("padding", Noise(kPaddingBytes, 1)));
        std::string error;
        EXPECT_TRUE(audio.Write(bundles.Path() / "Android" / "audio", &error)) << error;
    }
    // The uses the cache has recorded are written while its folder is still there.
    ~NetworkFaultTest() override {
        if (auto* downloads = rt.FindService<DownloadCache>())
            downloads->Flush();
    }

    // ---- the cache

    // What is wrong with the cache folder, as the next start of the game would meet it: the
    // index must read without a complaint and vouch for every file there (its size and hash),
    // and there must be nothing else, no partial file and no file the index does not name.
    std::vector<std::string> CacheFaults() const {
        std::vector<std::string> faults;
        const fs::path folder = cache.Path();
        std::set<std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            files.insert(e.path().filename().string());
        std::set<std::string> vouched;
        if (files.erase(std::string(DownloadCache::kIndexName))) {
            std::ifstream in(folder / DownloadCache::kIndexName, std::ios::binary);
            nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
            if (index.is_discarded() || !index.contains("entries"))
                return {"the index is not one"};
            for (const auto& entry : index["entries"]) {
                const std::string file = entry.value("file", "");
                vouched.insert(file);
                std::error_code ec;
                const auto size = fs::file_size(folder / file, ec);
                if (ec || size != entry.value("size", std::uint64_t{0}))
                    faults.push_back("the file of " + entry.value("key", "") +
                                     " is missing or of another size");
                else if (engine::Sha256::FileHex(folder / file).value_or("") !=
                         entry.value("sha256", ""))
                    faults.push_back("the file of " + entry.value("key", "") +
                                     " is not what was stored");
            }
        }
        for (const std::string& file : files)
            if (!vouched.count(file))
                faults.push_back("a file the index does not name: " + file);
        if (!faults.empty())
            return faults;

        engine::LogCapture opening;
        DownloadCache reopened(folder);
        for (const engine::LogLine& line : opening.Lines())
            if (line.level != LogLevel::Info)
                faults.push_back("reopening the cache: " + line.text);
        if (reopened.Count() != vouched.size())
            faults.push_back("the reopened cache holds " + std::to_string(reopened.Count()) +
                             " of the " + std::to_string(vouched.size()) + " entries");
        return faults;
    }

    // The cache's folder gives way to a plain file, as when it is lost during a run.
    Spoiler CacheFolderIsAFile() {
        const fs::path aside =
            bundles.Path().parent_path() / (cache.Path().filename().string() + "-aside");
        return {[this, aside] {
                    fs::rename(cache.Path(), aside);
                    std::ofstream(cache.Path()) << "a file where the cache was";
                },
                [this, aside] {
                    fs::remove(cache.Path());
                    fs::rename(aside, cache.Path());
                }};
    }
    Spoiler DiskIsFull() {
        return {[this] { room.emplace(kDiskRoomBytes); }, [this] { room.reset(); }};
    }
    // A server fault during which one limit of the run is set otherwise, so that only the
    // limit under test can end the download, however busy the machine.
    Spoiler ServerFaultWith(test::NetworkFaultServer& server, const std::string& file, Fault fault,
                            const std::string& key, int value) {
        const nlohmann::json before = *rt.GetSettings().Find(key);
        return {[this, &server, file, fault, key, value] {
                    rt.GetSettings().Set(key, value);
                    server.SetFault(file, fault);
                },
                [this, &server, file, key, before] {
                    rt.GetSettings().Set(key, before);
                    server.SetFault(file, Fault::None);
                }};
    }
    Spoiler ServerFault(test::NetworkFaultServer& server, const std::string& file, Fault fault) {
        return {[&server, file, fault] { server.SetFault(file, fault); },
                [&server, file] { server.SetFault(file, Fault::None); }};
    }

    // Every error logged so far, a line each.
    std::string Errors() const {
        std::ostringstream errors;
        for (const engine::LogLine& line : log.Lines())
            if (line.level == LogLevel::Error)
                errors << "\n  " << line.text;
        return errors.str();
    }
    // Whether an error was logged holding each of `texts` (each on a line of its own).
    ::testing::AssertionResult LoggedErrors(const std::vector<std::string>& texts) const {
        for (const std::string& text : texts)
            if (!log.Contains(LogLevel::Error, text))
                return ::testing::AssertionFailure()
                       << "no error says \"" << text << "\"; the errors:" << Errors();
        return ::testing::AssertionSuccess();
    }

    // ---- the download screen

    std::string AudioUrl() const { return web.BaseUrl() + "/Android/audio"; }
    void OpenDownloadScreen(int version) {
        std::string text = kDownloadScene;
        text.replace(text.find("VERSION"), 7, std::to_string(version));
        content.Scene("DownloadAssetBundle", text);
        ASSERT_TRUE(rt.Scenes().LoadNow("DownloadAssetBundle"));
        keeper = world.FindComponent<LegacyAssetBundleManager>();
        ASSERT_NE(keeper, nullptr);
    }
    std::string Status() const {
        engine::GameObject* o = world.Find("Progress");
        return o ? o->GetComponent<engine::Text>()->GetText() : std::string("<gone>");
    }
    bool InClassroom() { return rt.Scenes().ActiveSceneName() == "Classroom"; }
    // Leaves the download screen and lets the keeper go, as the game does at its end.
    void LetTheKeeperGo() {
        keeper->Unload();
        rt.Step();
        keeper = nullptr;
    }

    // ---- the loading screen

    // Release `n` of the stage bundle: its hall holds "Pillar n". Answers its bytes.
    std::string StageBundle(int n) const {
        engine::BundleWriter stage;
        EXPECT_TRUE(stage.AddScene(
            "Hall", R"({"objects": [{"name": "Pillar )" + std::to_string(n) + R"("}]})"));
        EXPECT_TRUE(stage.AddBytes("padding", Noise(kPaddingBytes, static_cast<std::uint32_t>(n))));
        return stage.Build().value_or("");
    }
    // Publishes release `n` of the stage bundle and a catalogue naming its hash; answers it.
    std::string PublishStage(int n) {
        const std::string bytes = StageBundle(n);
        WriteFile("stage", bytes);
        const std::string hash = engine::Sha256::Hex(bytes);
        engine::BundleWriter catalogue;
        EXPECT_TRUE(catalogue.AddAsset(nlohmann::json{
            {"type", "BundleCatalogue"},
            {"name", "catalogue"},
            {"bundles",
             {{{"name", "stage"}, {"hash", hash}, {"dependencies", nlohmann::json::array()}}}}}))
            << catalogue.Error();
        std::string error;
        EXPECT_TRUE(catalogue.Write(bundles.Path() / "Android" / "Android", &error)) << error;
        return hash;
    }
    std::string StageUrl() const { return web.BaseUrl() + "/Android/stage"; }
    bool InHall() { return rt.Scenes().ActiveSceneName() == "Hall"; }
    std::string Percent() const {
        engine::GameObject* o = world.Find("Percent");
        return o ? o->GetComponent<engine::Text>()->GetText() : std::string("<gone>");
    }
    // Opens the loading screen anew: the loader of an earlier one outlives its scene.
    void OpenLoadingScreen() {
        if (engine::GameObject* old = world.Find("Loader"))
            world.DestroyImmediate(*old);
        ASSERT_TRUE(rt.Scenes().LoadNow("Loader"));
    }

    test::NetworkFaultServer web{bundles.Path()};
    test::NetworkFaultServer cloud{bundles.Path()};
    std::optional<DiskRoom> room;
    LegacyAssetBundleManager* keeper = nullptr;
};

// The keeper fetches by URL and version; each case asks for a version of its own, so the
// copies kept by the cases before it stay in the cache, and must stay whole.
TEST_F(NetworkFaultTest, TheDownloadScreenSaysTheBundleIsNullKeepsNothingAndFetchesItLater) {
    struct Case {
        const char* what;
        Spoiler fault;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a server that never answers", ServerFault(web, "Android/audio", Fault::Silent),
         "Operation too slow"},
        {"a body that never ends", ServerFault(web, "Android/audio", Fault::Endless),
         "response body larger than " + std::to_string(kMaxBodyBytes) + " bytes"},
        {"a host that sends a byte every 50 ms",
         ServerFaultWith(web, "Android/audio", Fault::Trickle, "net.transferTimeout", kLongTime),
         "Operation too slow. Less than 64 bytes/sec transferred the last 1 seconds"},
        {"a host that sends steadily for ever",
         ServerFaultWith(web, "Android/audio", Fault::Steady, "net.idleTimeout", kLongTime),
         "Operation timed out after "},
        {"a cache folder that is a file", CacheFolderIsAFile(),
         "cannot create the download cache folder " + cache.Path().string()},
        {"a disk that takes no more", DiskIsFull(), "cannot write " + cache.Path().string()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const int version = static_cast<int>(i) + 1;
        const std::string key = DownloadCache::KeyForVersion(AudioUrl(), version);
        const int asked = web.Requests("Android/audio");

        c.fault.spoil();
        OpenDownloadScreen(version);
        ASSERT_TRUE(
            Pump([&] { return InClassroom() || Status() == "assetbundle is null"; }, kFrameCap));
        c.fault.mend();
        EXPECT_EQ(Status(), "assetbundle is null");
        EXPECT_FALSE(keeper->quit->gameObject().ActiveSelf())
            << "only a lost network offers the quit button";
        EXPECT_EQ(keeper->assetBundle, nullptr);
        ASSERT_NE(keeper->download, nullptr);
        EXPECT_THAT(keeper->download->Error(), HasSubstr(c.error));
        EXPECT_EQ(web.Requests("Android/audio"), asked + 1);
        Pump([] { return false; }, 5);
        EXPECT_FALSE(InClassroom()) << "the game stays on the download screen";
        EXPECT_FALSE(rt.Service<DownloadCache>().Contains(key));
        EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());

        // The same URL and version, once the fault is gone, is fetched and kept.
        LetTheKeeperGo();
        OpenDownloadScreen(version);
        ASSERT_TRUE(
            Pump([&] { return InClassroom() || Status() == "assetbundle is null"; }, kFrameCap));
        EXPECT_TRUE(InClassroom()) << Status();
        EXPECT_EQ(web.Requests("Android/audio"), asked + 2);
        EXPECT_NE(keeper->LoadBundle<engine::AudioClip>("theme", ""), nullptr);
        EXPECT_TRUE(rt.Service<DownloadCache>().Contains(key));
        EXPECT_EQ(rt.Service<DownloadCache>().Count(), i + 1);
        EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());
        LetTheKeeperGo();
        if (HasFailure())
            break;
    }
}

// The loader fetches the catalogue afresh each time and the stage bundle by the hash the
// catalogue gives it; each case publishes a release of its own, so the releases kept by the
// cases before it stay in the cache, and must stay whole.
TEST_F(NetworkFaultTest, TheLoadingScreenLogsWhyTheStageFailedKeepsNothingAndLoadsItLater) {
    struct Case {
        const char* what;
        std::function<Spoiler(int release)> fault;
        // Texts of errors that must be logged, after "Loading scene Hall from stage failed: ".
        std::string failure;
        std::string cause;
    };
    const std::string tooLarge =
        "response body larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    const std::vector<Case> cases = {
        {"a server that never answers",
         [&](int) { return ServerFault(web, "Android/stage", Fault::Silent); },
         "Operation too slow", "bundle loader: " + StageUrl() + ": Operation too slow"},
        {"a body that never ends",
         [&](int) { return ServerFault(web, "Android/stage", Fault::Endless); }, tooLarge,
         "bundle loader: " + StageUrl() + ": " + tooLarge},
        {"a host that sends a byte every 50 ms",
         [&](int) {
             return ServerFaultWith(web, "Android/stage", Fault::Trickle, "net.transferTimeout",
                                    kLongTime);
         },
         "Operation too slow. Less than 64 bytes/sec",
         "bundle loader: " + StageUrl() + ": Operation too slow"},
        {"a host that sends steadily for ever",
         [&](int) {
             return ServerFaultWith(web, "Android/stage", Fault::Steady, "net.idleTimeout",
                                    kLongTime);
         },
         "Operation timed out after ", "bundle loader: " + StageUrl() + ": Operation timed out"},
        {"a file other than the catalogue names",
         [&](int release) {
             return Spoiler{[this, release] { WriteFile("stage", StageBundle(release + 100)); },
                            [this, release] { WriteFile("stage", StageBundle(release)); }};
         },
         "stage: hash mismatch: expected ",
         "bundle loader: " + StageUrl() + ": stage: hash mismatch"},
        {"a cache folder that is a file", [&](int) { return CacheFolderIsAFile(); },
         "cannot create the download cache folder " + cache.Path().string(),
         "bundle loader: " + StageUrl() + ": cannot create the download cache folder"},
        {"a disk that takes no more", [&](int) { return DiskIsFull(); },
         "cannot write " + cache.Path().string(),
         "bundle loader: " + StageUrl() + ": cannot write"},
    };
    auto& loader = rt.Service<engine::BundleLoader>();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const int release = static_cast<int>(i) + 1;
        const std::string hash = PublishStage(release);
        const std::string key = DownloadCache::KeyForHash("stage", hash);
        const std::string pillar = "Pillar " + std::to_string(release);
        const Spoiler fault = c.fault(release);

        fault.spoil();
        log.Clear();
        OpenLoadingScreen();
        ASSERT_TRUE(
            Pump([&] { return InHall() || log.Contains("Loading scene Hall"); }, kFrameCap));
        fault.mend();
        EXPECT_TRUE(LoggedErrors({"Loading scene Hall from stage failed: " + c.failure, c.cause}));
        Pump([] { return false; }, 5);
        EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Loader") << "the game stays on the screen";
        EXPECT_NE(Percent(), "100.00%") << "a failed download does not show as complete";
        EXPECT_EQ(loader.ReferenceCount("stage"), 0) << "nothing holds the failed bundle";
        EXPECT_FALSE(rt.Service<DownloadCache>().Contains(key));
        EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());

        // The same release, once the fault is gone, is fetched, kept and played.
        log.Clear();
        OpenLoadingScreen();
        ASSERT_TRUE(
            Pump([&] { return InHall() || log.Contains("Loading scene Hall"); }, kFrameCap));
        EXPECT_TRUE(InHall()) << "errors:" << Errors();
        EXPECT_NE(world.Find(pillar), nullptr);
        EXPECT_TRUE(rt.Service<DownloadCache>().Contains(key));
        EXPECT_EQ(rt.Service<DownloadCache>().Count(), i + 1);
        EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());
        // The next case's release is fetched, not shared with this one's.
        loader.UnloadBundle("stage");
        if (HasFailure())
            break;
    }
}

// The catalogue is fetched afresh each time the loading screen opens. When it cannot be had
// and none was read before, the stage cannot be found; when one was read earlier in the run,
// the game goes on with the release that one names, out of the cache.
TEST_F(NetworkFaultTest, ACatalogueThatNeverEndsLeavesTheGameWithTheReleaseItAlreadyKnows) {
    auto& loader = rt.Service<engine::BundleLoader>();
    const std::string catalogueError = "bundle loader: catalogue " + web.BaseUrl() +
                                       "/Android/Android: response body larger than " +
                                       std::to_string(kMaxBodyBytes) + " bytes";
    const std::string first = PublishStage(1);
    web.SetFault("Android/Android", Fault::Endless);
    OpenLoadingScreen();
    ASSERT_TRUE(Pump([&] { return InHall() || log.Contains("Loading scene Hall"); }, kFrameCap));
    EXPECT_TRUE(
        LoggedErrors({"Loading scene Hall from stage failed: the bundle catalogue is not loaded",
                      catalogueError}));
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Loader");
    EXPECT_EQ(web.Requests("Android/stage"), 0);
    EXPECT_EQ(rt.Service<DownloadCache>().Count(), 0u);
    EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());

    web.SetFault("Android/Android", Fault::None);
    log.Clear();
    OpenLoadingScreen();
    ASSERT_TRUE(Pump([&] { return InHall() || log.Contains("Loading scene Hall"); }, kFrameCap));
    EXPECT_NE(world.Find("Pillar 1"), nullptr) << "errors:" << Errors();
    loader.UnloadBundle("stage");

    // A new release is out, but its catalogue does not come: the game plays the one it has.
    const std::string second = PublishStage(2);
    web.SetFault("Android/Android", Fault::Endless);
    log.Clear();
    OpenLoadingScreen();
    ASSERT_TRUE(Pump([&] { return InHall() || log.Contains("Loading scene Hall"); }, kFrameCap));
    EXPECT_TRUE(LoggedErrors({catalogueError}));
    EXPECT_NE(world.Find("Pillar 1"), nullptr) << "errors:" << Errors();
    EXPECT_EQ(web.Requests("Android/stage"), 1) << "the release it has comes from the cache";
    EXPECT_FALSE(rt.Service<DownloadCache>().Contains(DownloadCache::KeyForHash("stage", second)));
    EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());
    loader.UnloadBundle("stage");

    web.SetFault("Android/Android", Fault::None);
    log.Clear();
    OpenLoadingScreen();
    ASSERT_TRUE(Pump([&] { return InHall() || log.Contains("Loading scene Hall"); }, kFrameCap));
    EXPECT_NE(world.Find("Pillar 2"), nullptr) << "errors:" << Errors();
    EXPECT_TRUE(rt.Service<DownloadCache>().Contains(DownloadCache::KeyForHash("stage", first)));
    EXPECT_TRUE(rt.Service<DownloadCache>().Contains(DownloadCache::KeyForHash("stage", second)));
    EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());
}

// The game's own web server takes the question whether it hosts the bundles and never
// answers it: after the idle timeout the game goes to the cloud storage and plays on.
TEST_F(NetworkFaultTest, AWebServerThatNeverAnswersTheHostingQuestionLeavesTheBundlesToTheCloud) {
    web.SetFault("vornel.txt", Fault::Silent);
    const std::string hash = PublishStage(1);
    OpenLoadingScreen();
    ASSERT_TRUE(Pump([&] { return InHall() || log.Contains("Loading scene Hall"); }, kFrameCap));
    EXPECT_TRUE(InHall()) << "errors:" << Errors();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "vornel.txt not found on server"));
    EXPECT_EQ(web.Requests("vornel.txt"), 1);
    EXPECT_EQ(web.Requests("Android/Android") + web.Requests("Android/stage"), 0);
    EXPECT_EQ(cloud.Requests("Android/stage"), 1);
    EXPECT_EQ(rt.Service<engine::BundleLoader>().BaseURL(), cloud.BaseUrl() + "/Android/");
    EXPECT_NE(world.Find("Pillar 1"), nullptr);
    EXPECT_TRUE(rt.Service<DownloadCache>().Contains(DownloadCache::KeyForHash("stage", hash)));
    EXPECT_THAT(CacheFaults(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace mirewind
