#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/CachedDownload.h"
#include "platform/engine/bundle/DownloadCache.h"
#include "platform/engine/bundle/Sha256.h"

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

BENCHMARK(CachedBundleOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedBundleOpenAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedBundleOpenFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirewind::bench
