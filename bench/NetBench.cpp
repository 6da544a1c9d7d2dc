#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/BundleServer.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/WebRequest.h"
#include "platform/engine/net/WebRequestService.h"

extern char** environ;

namespace mirewind::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kDownloadBytes = 64u * 1024u * 1024u;

// A 64 MiB bundle-sized file in a folder of its own, served by the loopback bundle server.
class ServedFile {
  public:
    ServedFile() {
        std::error_code ec;
        folder_ =
            fs::temp_directory_path(ec) / ("mirewind-bench-net-" + std::to_string(::getpid()));
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_ / "Android", ec);
        std::vector<char> bytes(kDownloadBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::ofstream(folder_ / "Android" / "big", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        server_ = std::make_unique<BundleServer>(folder_, false);
        ok_ = server_->Start(0);
    }
    ~ServedFile() {
        server_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    bool ok() const { return ok_; }
    std::string url() const { return server_->BaseUrl() + "/Android/big"; }

  private:
    fs::path folder_;
    std::unique_ptr<BundleServer> server_;
    bool ok_ = false;
};

// The whole download through WebRequest, frame after frame as the game runs it; between
// frames the loop sleeps on the sockets, as a frame would wait for the display.
bool DownloadThroughEngine(const std::string& url, engine::Runtime& runtime) {
    auto& service = runtime.Service<engine::WebRequestService>();
    auto request = engine::WebRequest::Get(url);
    while (!request->IsDone()) {
        runtime.Step();
        if (!request->IsDone())
            service.WaitForActivity(16);
    }
    return request->Error().empty() && request->BytesReceived() == kDownloadBytes;
}

// The command-line tool fetching the same file to /dev/null, timed from its start to its
// exit.
bool DownloadWithCurlTool(const std::string& url) {
    const char* argv[] = {"curl", "-s", "-f", "-o", "/dev/null", url.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One iteration: our client, then the tool, on the same file in the same run. The iteration
// time is ours; the counters give both throughputs and ours over the tool's (target >= 0.9).
void NetDownload(benchmark::State& state) {
    ServedFile file;
    if (!file.ok()) {
        state.SkipWithError("the bundle server did not start");
        return;
    }
    engine::Runtime runtime;
    std::chrono::duration<double> ours{0};
    std::chrono::duration<double> tool{0};
    for (auto _ : state) {
        auto start = Clock::now();
        bool fetched = DownloadThroughEngine(file.url(), runtime);
        auto between = Clock::now();
        bool fetchedByTool = DownloadWithCurlTool(file.url());
        auto done = Clock::now();
        if (!fetched || !fetchedByTool) {
            state.SkipWithError(fetched ? "the curl tool failed" : "WebRequest failed");
            break;
        }
        std::chrono::duration<double> mine = between - start;
        ours += mine;
        tool += done - between;
        state.SetIterationTime(mine.count());
    }
    const double mib = static_cast<double>(kDownloadBytes) / (1024.0 * 1024.0);
    const double n = static_cast<double>(state.iterations());
    const double oursS = ours.count() / n;
    const double toolS = tool.count() / n;
    state.counters["ours_ns"] = oursS * 1e9;
    state.counters["curl_ns"] = toolS * 1e9;
    state.counters["ours_MiBps"] = oursS > 0 ? mib / oursS : 0.0;
    state.counters["curl_MiBps"] = toolS > 0 ? mib / toolS : 0.0;
    // Throughput ratio: ours over the tool's.
    state.counters["ratio"] = oursS > 0 ? toolS / oursS : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kDownloadBytes));
}

BENCHMARK(NetDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace mirewind::bench
