/*
 * Takes bundle tests through a real HTTP round trip: bytes written below one folder are served by
 * a BundleServer on loopback and fetched by a Runtime whose download cache keeps its files in a
 * sibling folder. The static builders turn names into bundle bytes, Publish puts them where Url
 * points, and RunUntil steps the runtime until a condition holds. StartRun replaces the runtime
 * alone, so the server, the published files and the cache folder carry over from run to run.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/BundleServer.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/BundleCatalogue.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/DownloadCache.h"
#include "platform/engine/bundle/Sha256.h"
#include "platform/engine/net/WebRequestService.h"

namespace mirewind::engine::test {

// Bundles published in a temporary folder served on loopback as the game's web server serves
// them (base/Android/NAME), a run whose download cache lives in the same temporary folder, and
// a frame loop that sleeps on the sockets between frames.
class BundleServing : public ::testing::Test {
  protected:
    BundleServing() {
        // The process id keeps test programs running side by side apart, the counter the fixtures
        // within one program. A folder left under the same name by an earlier process is cleared
        // first.
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("mirewind-bundle-serving-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(Served() / "Android");
        server_ = std::make_unique<BundleServer>(Served(), false);
        EXPECT_TRUE(server_->Start(0));
        StartRun();
    }
    ~BundleServing() override {
        // The runtime goes while the server still answers and the cache folder still exists, since
        // a cache records its last uses as it is destroyed. The error code keeps a failed removal
        // from throwing out of a destructor.
        rt.reset();
        server_->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // A new run (as after a restart of the game) over the same cache folder.
    void StartRun(std::uint64_t cacheLimit = DownloadCache::kDefaultLimit) {
        // The old runtime must be gone before the next one is built, or two caches would work on
        // one folder and the new one would miss the last uses the old one had yet to record.
        rt.reset();
        Settings settings = TestSettings();
        settings.Set("cache.folder", CacheFolder().string());
        settings.Set("net.connectTimeout", 2);
        settings.Set("net.idleTimeout", 2);
        rt = std::make_unique<Runtime>(std::move(settings));
        rt->Loader().AddSource(content.Folder());
        rt->Service<DownloadCache>().SetLimit(cacheLimit);
    }

    std::filesystem::path Served() const { return root_ / "served"; }
    std::filesystem::path CacheFolder() const { return root_ / "cache"; }
    std::string Base() const { return server_->BaseUrl(); }
    std::string Url(const std::string& name) const { return Base() + "/Android/" + name; }
    DownloadCache& Cache() { return rt->Service<DownloadCache>(); }

    // Writes DIR/Android/NAME and answers its SHA-256.
    std::string Publish(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement. Publishing a name again replaces its content.
        std::ofstream(Served() / "Android" / name, std::ios::binary) << bytes;
        return Sha256::Hex(bytes);
    }
    void Unpublish(const std::string& name) const {
        std::filesystem::remove(Served() / "Android" / name);
    }

    // A bundle holding a scene with one object named after it, and audio clips.
    static std::string SceneBundle(const std::string& scene,
                                   const std::vector<std::string>& clips = {}) {
        BundleWriter writer;
        // For the scene "stage" the JSON is {"objects": [{"name": "stageRoot"}]}.
        EXPECT_TRUE(writer.AddScene(
            scene, nlohmann::json{{"objects", {{{"name", scene + "Root"}}}}}.dump()));
        for (const auto& clip : clips)
            EXPECT_TRUE(writer.AddAsset(
                nlohmann::json{{"type", "AudioClip"}, {"name", clip}, {"length", 1.0}}));
        auto bytes = writer.Build();
        EXPECT_TRUE(bytes);
        // EXPECT is used here because ASSERT works only in functions returning void. A failed
        // build therefore fails the test but still returns, with an empty string.
        return bytes.value_or("");
    }
    static std::string AudioBundle(const std::vector<std::string>& clips) {
        BundleWriter writer;
        for (const auto& clip : clips)
            EXPECT_TRUE(writer.AddAsset(
                nlohmann::json{{"type", "AudioClip"}, {"name", clip}, {"length", 2.0}}));
        auto bytes = writer.Build();
        EXPECT_TRUE(bytes);
        return bytes.value_or("");
    }
    struct Listed {
        std::string name;
        std::string hash;
        std::vector<std::string> dependencies;
    };
    static std::string CatalogueBundle(const std::vector<Listed>& listed) {
        BundleCatalogue catalogue;
        catalogue.name = std::string(BundleCatalogue::kAssetName);
        for (const auto& l : listed) {
            BundleCatalogueEntry e;
            e.name = l.name;
            e.hash = l.hash;
            e.dependencies = l.dependencies;
            catalogue.bundles.push_back(e);
        }
        BundleWriter writer;
        EXPECT_TRUE(writer.AddAsset(catalogue));
        auto bytes = writer.Build();
        EXPECT_TRUE(bytes);
        return bytes.value_or("");
    }

    // The files the cache keeps, its index aside.
    std::set<std::string> CachedFiles() const {
        std::set<std::string> names;
        if (std::filesystem::exists(CacheFolder()))
            for (const auto& e : std::filesystem::directory_iterator(CacheFolder()))
                if (e.path().filename() != DownloadCache::kIndexName)
                    names.insert(e.path().filename().string());
        return names;
    }

    // Checks `done` before and after a frame and sleeps only if it still fails, so `done` may run
    // twice a frame and must bear repeating. It must not call StartRun, which would destroy the
    // service held here. The cap turns a stuck download into a false result instead of a hang.
    bool RunUntil(const std::function<bool()>& done, int frameCap = 3000) {
        auto& service = rt->Service<WebRequestService>();
        for (int frame = 0; frame < frameCap; ++frame) {
            if (done())
                return true;
            rt->Step();
            if (!done())
                service.WaitForActivity(5);
        }
        return done();
    }

    // Declared before the runtime so that it also captures what is logged while the runtime starts
    // and stops.
    LogCapture log;
    TempContent content;
    std::unique_ptr<Runtime> rt;

  private:
    std::filesystem::path root_;
    std::unique_ptr<BundleServer> server_;
};

}  // namespace mirewind::engine::test
