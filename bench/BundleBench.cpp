#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include "app/BundleCommand.h"
#include "app/BundleServer.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleLoadOperation.h"
#include "platform/engine/bundle/BundleLoader.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/CachedDownload.h"
#include "platform/engine/bundle/DownloadCache.h"
#include "platform/engine/bundle/Sha256.h"
#include "platform/engine/net/WebRequestService.h"

namespace mirewind::bench {
namespace {

namespace fs = std::filesystem;

constexpr size_t kCachedBundleBytes = 16u * 1024 * 1024;

// A 16 MiB scene bundle, most of it a block of incompressible samples, as an audio bundle is.
std::string SixteenMiBBundle() {
    std::mt19937_64 random(7);
    std::string samples(kCachedBundleBytes - 4096, '\0');
    for (size_t i = 0; i + 8 <= samples.size(); i += 8) {
        auto word = random();
        for (int b = 0; b < 8; ++b)
            samples[i + b] = static_cast<char>(word >> (8 * b));
    }
    engine::BundleWriter writer;
    writer.AddScene("MainStage", R"({"objects": [{"name": "StageRoot"}]})");
    writer.AddAsset(nlohmann::json{{"type", "AudioClip"}, {"name", "Drip"}, {"length", 1.0}});
    writer.AddBytes("DripSamples", std::move(samples));
    return writer.Build().value_or("");
}

// Opening a bundle the cache holds: the lookup by URL and hash, the file opened and its
// archive and index checked, up to an AssetBundle ready to load from. No network is touched.
// The bytes were hashed when they were stored; the lookup compares the recorded hash.
void CachedBundle(benchmark::State& state, bool readSamples) {
    std::error_code ec;
    fs::path folder =
        fs::temp_directory_path(ec) / ("mirewind-bench-bundle-cache-" + std::to_string(::getpid()));
    fs::remove_all(folder, ec);
    const std::string url = "http://127.0.0.1:1/bundles/mirewind/Android/stage";
    std::string bytes = SixteenMiBBundle();
    std::string hash = engine::Sha256::Hex(bytes);
    {
        engine::DownloadCache cache(folder);
        std::string error;
        if (bytes.empty() ||
            !cache.Put(engine::DownloadCache::KeyForHash("stage", hash), bytes, hash, &error)) {
            state.SkipWithError(("cannot fill the cache: " + error).c_str());
            return;
        }
    }
    {
        engine::DownloadCache cache(folder);
        std::string key = engine::DownloadCache::KeyForHash("stage", hash);
        for (auto _ : state) {
            auto download = engine::CachedDownload::Start(&cache, url, key, hash, "stage");
            auto bundle = download->Bundle();
            if (!download->FromCache() || !bundle) {
                state.SkipWithError("the bundle did not come from the cache");
                break;
            }
            if (readSamples) {
                auto samples = bundle->ReadBytes("DripSamples");
                if (!samples) {
                    state.SkipWithError("the samples cannot be read");
                    break;
                }
                benchmark::DoNotOptimize(samples->data());
            }
            benchmark::DoNotOptimize(bundle);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    fs::remove_all(folder, ec);
}

// The floor of an open: the archive library alone opening the same cached file and reading
// its directory, with no lookup, no index and no checks of ours.
void CachedBundleOpenFloor(benchmark::State& state) {
    std::error_code ec;
    fs::path folder =
        fs::temp_directory_path(ec) / ("mirewind-bench-bundle-floor-" + std::to_string(::getpid()));
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    const fs::path file = folder / "stage.bundle";
    {
        std::string bytes = SixteenMiBBundle();
        std::FILE* out = std::fopen(file.c_str(), "wb");
        const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out)
            std::fclose(out);
        if (bytes.empty() || !written) {
            state.SkipWithError("cannot write the bundle");
            return;
        }
    }
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
        if (!archive) {
            state.SkipWithError("the archive does not open");
            break;
        }
        benchmark::DoNotOptimize(zip_get_num_entries(archive, 0));
        zip_discard(archive);
    }
    fs::remove_all(folder, ec);
}

// The figure that counts: from the cache to an opened bundle.
void CachedBundleOpen(benchmark::State& state) {
    CachedBundle(state, false);
}
// For comparison: the same, then the 16 MiB block read out of it as a clip's samples would be.
void CachedBundleOpenAndRead(benchmark::State& state) {
    CachedBundle(state, true);
}

// Content whose recipe makes `count` small bundles, one clip each, and a stage bundle that
// depends on all of them and whose scene plays every clip; built with the project's bundle
// command into `root`/served.
bool BuildDependencyBundles(const fs::path& root, int count) {
    const fs::path content = root / "content";
    std::error_code ec;
    for (const char* folder : {"assets", "scenes", "templates"})
        fs::create_directories(content / folder, ec);
    nlohmann::json clips = nlohmann::json::array();
    nlohmann::json objects = nlohmann::json::array();
    nlohmann::json bundles = nlohmann::json::array();
    nlohmann::json dependencies = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const std::string clip = "Clip" + std::to_string(i);
        const std::string bundle = "dep" + std::to_string(i);
        clips.push_back({{"type", "AudioClip"}, {"name", clip}, {"length", 1.0}});
        objects.push_back(
            {{"name", "Speaker" + std::to_string(i)},
             {"components", {{{"type", "AudioSource"}, {"clip", clip}, {"playOnAwake", false}}}}});
        bundles.push_back({{"name", bundle}, {"assets", {{{"names", {clip}}}}}});
        dependencies.push_back(bundle);
    }
    bundles.push_back({{"name", "stage"}, {"scenes", {"Stage"}}, {"dependencies", dependencies}});
    std::ofstream(content / "assets" / "clips.json") << clips.dump();
    std::ofstream(content / "scenes" / "Stage.json") << nlohmann::json{{"objects", objects}}.dump();
    std::ofstream(content / "bundles.json")
        << nlohmann::json{{"platform", "Android"}, {"bundles", bundles}}.dump();
    std::ostringstream out, err;
    return BundleCommand(content, root / "served").Build(out, err, false) == 0;
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A stage bundle with N dependencies, each a small bundle of one clip, loaded by a fresh run
// from the in-process bundle server on loopback: the catalogue, every download checked
// against its hash and stored in the cache, every bundle mounted, then the stage's scene,
// which names a clip of each dependency. Growth from 200 to 2,000 dependencies should be
// near tenfold.
void BundleDependencies(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::error_code ec;
    const fs::path root =
        fs::temp_directory_path(ec) / ("mirewind-bench-dependencies-" + std::to_string(::getpid()));
    fs::remove_all(root, ec);
    if (!BuildDependencyBundles(root, count)) {
        state.SkipWithError("the bundles cannot be built");
        return;
    }
    // Every dependency is asked for at once; the server takes them all.
    BundleServer::Limits limits;
    limits.maxConnections = count + 16;
    BundleServer server(root / "served", false, limits);
    if (!server.Start(0)) {
        state.SkipWithError("the bundle server does not start");
        return;
    }
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root / "cache", ec);
        engine::Settings settings;
        settings.Set("cache.folder", (root / "cache").string());
        settings.Set("store.path", (root / "prefs.db").string());
        settings.Set("content.folder", (root / "content").string());
        state.ResumeTiming();
        {
            engine::Runtime runtime(std::move(settings));
            auto& loader = runtime.Service<engine::BundleLoader>();
            auto& net = runtime.Service<engine::WebRequestService>();
            loader.SetSourceURL(server.BaseUrl());
            auto init = loader.Initialize();
            std::shared_ptr<engine::BundleLoadOperation> level;
            for (frames = 0; frames < 100000; ++frames) {
                if (init->IsDone() && !level)
                    level = loader.LoadLevelAsync("stage", "Stage", false);
                if (level && level->IsDone())
                    break;
                runtime.Step();
                if (net.ActiveCount() > 0)
                    net.WaitForActivity(5);
            }
            if (!level || !level->IsDone() || !level->Error().empty() ||
                runtime.Scenes().ActiveSceneName() != "Stage") {
                state.SkipWithError("the stage did not load");
                break;
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["dependencies"] = count;
    state.counters["frames"] = frames;
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
    server.Stop();
    fs::remove_all(root, ec);
}

BENCHMARK(BundleDependencies)
    ->Arg(200)
    ->Arg(400)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(CachedBundleOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedBundleOpenAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedBundleOpenFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirewind::bench
