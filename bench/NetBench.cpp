#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

namespace mirewind::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kServedBundleBytes = 64u * 1024u * 1024u;

// A 64 MiB bundle-sized file in a folder of its own, served by the loopback bundle server.
class ServedFile {
  public:
    ServedFile() {
        std::error_code ec;
        folder_ =
            fs::temp_directory_path(ec) / ("mirewind-bench-net-" + std::to_string(::getpid()));
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_ / "Android", ec);
        std::vector<char> bytes(kServedBundleBytes);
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
    return request->Error().empty() && request->BytesReceived() == kServedBundleBytes;
}

// libcurl alone in this process: one blocking `curl_easy_perform` of the same file with the
// client's read size; no process start or exit is in its time. The floor keeps the body in
// memory as the game's client does (reserved from the declared length, in huge pages where
// the system has them); the reference drops it, as the command-line tool's `-o /dev/null`.
struct LibcurlBodyNetBench {
    bool keep = true;
    size_t received = 0;
    std::string data;
};

size_t TakeBodyNetBench(char* bytes, size_t size, size_t count, void* self) {
    auto& body = *static_cast<LibcurlBodyNetBench*>(self);
    if (body.keep) {
        if (body.data.empty()) {
            body.data.reserve(kServedBundleBytes);
            constexpr std::uintptr_t kHuge = 2u * 1024u * 1024u;
            const auto begin = reinterpret_cast<std::uintptr_t>(body.data.data());
            const auto first = (begin + kHuge - 1) & ~(kHuge - 1);
            const auto last = (begin + kServedBundleBytes) & ~(kHuge - 1);
            if (last > first)
                ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
        body.data.append(bytes, size * count);
    }
    body.received += size * count;
    return size * count;
}

bool DownloadWithLibcurl(const std::string& url, bool keep) {
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    LibcurlBodyNetBench body;
    body.keep = keep;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TakeBodyNetBench);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return result == CURLE_OK && body.received == kServedBundleBytes;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// One iteration: our client, libcurl alone keeping the body (the floor) and libcurl alone
// dropping it (a reference), on the same file, the order turned every iteration so that none
// always meets a warm or a cold socket. The iteration time is ours; the counters give the
// medians of each over the iterations, ours over the floor's (target >= 0.95) and the spread
// of each (fastest and slowest transfer).
void NetDownload(benchmark::State& state) {
    ServedFile file;
    if (!file.ok()) {
        state.SkipWithError("the bundle server did not start");
        return;
    }
    engine::Runtime runtime;
    constexpr int kWays = 3;
    const char* const names[kWays] = {"ours", "libcurl", "dropped"};
    std::vector<double> seconds[kWays];
    int firstWay = 0;
    for (auto _ : state) {
        double spent[kWays] = {};
        bool fetched = true;
        for (int turn = 0; turn < kWays && fetched; ++turn) {
            const int way = (firstWay + turn) % kWays;
            auto start = Clock::now();
            fetched = way == 0 ? DownloadThroughEngine(file.url(), runtime)
                               : DownloadWithLibcurl(file.url(), way == 1);
            spent[way] = std::chrono::duration<double>(Clock::now() - start).count();
            if (!fetched)
                state.SkipWithError(way == 0 ? "WebRequest failed" : "libcurl alone failed");
        }
        if (!fetched)
            break;
        firstWay = (firstWay + 1) % kWays;
        for (int way = 0; way < kWays; ++way)
            seconds[way].push_back(spent[way]);
        state.SetIterationTime(spent[0]);
    }
    if (seconds[0].empty())
        return;
    const double mib = static_cast<double>(kServedBundleBytes) / (1024.0 * 1024.0);
    double median[kWays];
    for (int way = 0; way < kWays; ++way) {
        const std::string name = names[way];
        median[way] = Median(seconds[way]);
        const auto [fast, slow] = std::minmax_element(seconds[way].begin(), seconds[way].end());
        state.counters[name + "_ns"] = median[way] * 1e9;
        state.counters[name + "_MiBps"] = mib / median[way];
        state.counters[name + "_fastest_MiBps"] = mib / *fast;
        state.counters[name + "_slowest_MiBps"] = mib / *slow;
    }
    // Throughput ratio: ours over the floor's.
    state.counters["ratio"] = median[1] / median[0];
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kServedBundleBytes));
}

BENCHMARK(NetDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace mirewind::bench
