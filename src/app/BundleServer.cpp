#include "app/BundleServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "app/BufferedSocketStream.h"
#include "app/RequestGate.h"
#include "platform/engine/Settings.h"

namespace mirewind {

// The counts of requests and the held replies, shared by the workers and the owner.
struct BundleServer::Traffic {
    mutable std::mutex mutex;
    std::condition_variable releases;
    std::map<std::string, int, std::less<>> requests;
    std::set<std::string, std::less<>> released;
    // Replies waiting, by path. A release takes its path's off `held` at once, before their
    // workers wake, so an owner that waits for the replies it does not hold waits for these.
    std::map<std::string, int, std::less<>> waiting;
    int held = 0;
    bool stopping = false;

    // Waits while `path` is held; false when the server stops meanwhile.
    bool WaitForRelease(const std::string& path) {
        std::unique_lock lock(mutex);
        if (!stopping && !released.count(path)) {
            ++waiting[path];
            ++held;
            releases.wait(lock, [&] { return stopping || released.count(path) > 0; });
        }
        return !stopping;
    }

    void Release(std::string_view path) {
        std::lock_guard lock(mutex);
        released.emplace(path);
        if (auto it = waiting.find(path); it != waiting.end()) {
            held -= it->second;
            waiting.erase(it);
        }
    }
};

// The library's routing and replies, handed connections whose head the gate has gathered.
class BundleServer::Router : public httplib::Server {
  public:
    ~Router() override { Close(); }

    // The library writes a reply's body only while its own loop runs. That loop is given the
    // read end of a pipe that nothing writes to in place of a listening socket, so it idles
    // and never takes a connection: the gate takes them all.
    bool Open() {
        if (::pipe2(idle_, O_CLOEXEC) != 0)
            return false;
        svr_sock_ = idle_[0];
        set_idle_interval(0, 100000);
        new_task_queue = [] { return new httplib::ThreadPool(0); };
        loop_ = std::thread([this] {
            listen_after_bind();
            ended_ = true;
        });
        while (!is_running() && !ended_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (ended_) {
            Close();
            return false;
        }
        return true;
    }

    // The library closes the pipe's read end as it stops.
    void Close() {
        if (!loop_.joinable())
            return;
        stop();
        loop_.join();
        ::close(idle_[1]);
    }

    // Answers the one request on `socket`. The library's own reading of byte ranges is left
    // out: the file handler reads the Range header itself.
    void Answer(int socket, std::string received) {
        BufferedSocketStream stream(socket, std::move(received), kIoTimeout);
        bool closed = true;
        process_request(stream, true, closed, [](httplib::Request& req) { req.ranges.clear(); });
    }

  private:
    static constexpr std::chrono::milliseconds kIoTimeout{5000};

    int idle_[2] = {-1, -1};
    std::atomic<bool> ended_{false};
    std::thread loop_;
};

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHostingInfoText = "mirewind bundles\n";
constexpr size_t kChunk = 1024 * 1024;
constexpr int kWorkers = 8;
// The library waits on sockets with select(), which takes descriptors below 1024 only.
constexpr int kMostConnections = 512;
constexpr double kLongestHeadTimeout = 3600.0;

// The part of a file of `size` bytes that a request asks for.
struct Slice {
    enum class Kind { Whole, Part, Unsatisfiable } kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits only; a number past 64 bits reads as the largest.
std::optional<std::uint64_t> Position(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return std::numeric_limits<std::uint64_t>::max();
    return value;
}

// What a Range header asks of a file of `size` bytes. Anything but one byte range is answered
// with the whole file, as a server may.
Slice SliceFor(std::string_view header, std::uint64_t size) {
    header = Trim(header);
    constexpr std::string_view kUnit = "bytes=";
    if (header.size() < kUnit.size() ||
        !std::equal(kUnit.begin(), kUnit.end(), header.begin(),
                    [](char a, char b) { return a == (b | 0x20) || a == b; }))
        return {};
    std::string_view spec = Trim(header.substr(kUnit.size()));
    const auto dash = spec.find('-');
    if (spec.find(',') != std::string_view::npos || dash == std::string_view::npos)
        return {};
    const std::string_view firstText = Trim(spec.substr(0, dash));
    const std::string_view lastText = Trim(spec.substr(dash + 1));
    Slice slice{Slice::Kind::Part, 0, 0};
    if (firstText.empty()) {
        auto suffix = Position(lastText);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return {Slice::Kind::Unsatisfiable};
        slice.first = size - std::min(*suffix, size);
        slice.last = size - 1;
        return slice;
    }
    auto first = Position(firstText);
    auto last = lastText.empty() ? std::optional(std::numeric_limits<std::uint64_t>::max())
                                 : Position(lastText);
    if (!first || !last || *last < *first)
        return {};
    if (*first >= size)
        return {Slice::Kind::Unsatisfiable};
    slice.first = *first;
    slice.last = std::min(*last, size - 1);
    return slice;
}

// The file that `relative` names inside `root` (already made canonical), or nothing when the
// name is unsafe or leads elsewhere. The name is split on "/" by hand so no segment is ever
// read as a root, a drive or a parent.
std::optional<fs::path> Resolve(const fs::path& root, std::string_view relative, bool& unsafe) {
    unsafe = false;
    fs::path path = root;
    size_t start = 0;
    // `<=` lets a trailing slash yield a last, empty segment: in "Android/" the next start is 8,
    // which is the size, and the name is refused instead of being taken as "Android".
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        std::string_view segment = relative.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find('\\') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos) {
            unsafe = true;
            return std::nullopt;
        }
        path /= fs::path(std::string(segment));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec)
        return std::nullopt;
    // Compared by path component, not by text: for root /srv/a, the file /srv/ab/x has the root's
    // text at its start but differs at "a" against "ab".
    auto [rootEnd, realIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end()) {
        unsafe = true;
        return std::nullopt;
    }
    if (!fs::is_regular_file(real, ec))
        return std::nullopt;
    return real;
}

}  // namespace

BundleServer::Limits BundleServer::LimitsFrom(const engine::Settings& settings) {
    Limits limits;
    const double head = settings.GetFloat("serve.requestHeadTimeout", 5.0f);
    if (std::isfinite(head))
        limits.headDeadline = std::chrono::milliseconds(
            static_cast<long long>(std::ceil(std::clamp(head, 0.001, kLongestHeadTimeout) * 1000)));
    limits.maxConnections = std::clamp(
        settings.GetInt("serve.maxConnections", limits.maxConnections), 1, kMostConnections);
    return limits;
}

BundleServer::BundleServer(fs::path folder, bool hostingInfo)
    : BundleServer(std::move(folder), hostingInfo, Limits{}) {}

BundleServer::BundleServer(fs::path folder, bool hostingInfo, Limits limits)
    : BundleServer(std::move(folder), hostingInfo, limits, Rules{}) {}

BundleServer::BundleServer(fs::path folder, bool hostingInfo, Limits limits, Rules rules)
    : folder_(std::move(folder)),
      hostingInfo_(hostingInfo),
      limits_(limits),
      rules_(std::move(rules)),
      traffic_(std::make_unique<Traffic>()) {}

BundleServer::~BundleServer() {
    Stop();
}

std::string BundleServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) +
           std::string(kPrefix.substr(0, kPrefix.size() - 1));
}

bool BundleServer::Start(int port) {
    if (Running())
        return true;
    if (!folder_.empty()) {
        std::error_code ec;
        fs::path root = fs::canonical(folder_, ec);
        if (ec || !fs::is_directory(root, ec))
            return false;
        folder_ = root;
    }
    {
        std::lock_guard lock(traffic_->mutex);
        traffic_->stopping = false;
    }
    router_ = std::make_unique<Router>();
    Routes();
    if (!router_->Open()) {
        router_.reset();
        return false;
    }
    gate_ = std::make_unique<RequestGate>(
        RequestGate::Limits{limits_.headDeadline,
                            std::clamp(limits_.maxConnections, 1, kMostConnections), kWorkers},
        [router = router_.get()](int socket, std::string received) {
            router->Answer(socket, std::move(received));
        });
    port_ = gate_->Start(port);
    if (port_ == 0) {
        gate_.reset();
        router_.reset();
        return false;
    }
    return true;
}

void BundleServer::Stop() {
    if (!gate_)
        return;
    {
        std::lock_guard lock(traffic_->mutex);
        traffic_->stopping = true;
    }
    traffic_->releases.notify_all();
    gate_->Stop();
    gate_.reset();
    router_.reset();
    port_ = 0;
}

std::map<std::string, int, std::less<>> BundleServer::Requests() const {
    std::lock_guard lock(traffic_->mutex);
    return traffic_->requests;
}

void BundleServer::Release(std::string_view path) {
    traffic_->Release(path);
    traffic_->releases.notify_all();
}

int BundleServer::Held() const {
    std::lock_guard lock(traffic_->mutex);
    return traffic_->held;
}

void BundleServer::Routes() {
    const std::string prefix(kPrefix);
    router_->Get(".*", [this, prefix](const httplib::Request& req, httplib::Response& res) {
        std::string_view path = req.path;
        const bool below = path.substr(0, prefix.size()) == prefix;
        const std::string relative(below ? path.substr(prefix.size()) : path);
        {
            std::lock_guard lock(traffic_->mutex);
            ++traffic_->requests[relative];
        }
        if (!below) {
            res.status = 404;
            return;
        }
        if (auto status = rules_.status.find(relative); status != rules_.status.end()) {
            res.status = status->second;
            return;
        }
        if (hostingInfo_ && relative == kHostingInfo) {
            res.set_content(std::string(kHostingInfoText), "text/plain");
            return;
        }
        // Reads `want` bytes at `at` of the body into `into`; answers how many it read.
        std::function<size_t(std::uint64_t at, char* into, size_t want)> read;
        std::uint64_t size = 0;
        if (auto file = rules_.files.find(relative); file != rules_.files.end()) {
            const std::string* bytes = &file->second;
            size = bytes->size();
            read = [bytes](std::uint64_t at, char* into, size_t want) {
                const size_t n = std::min(want, static_cast<size_t>(bytes->size() - at));
                std::memcpy(into, bytes->data() + at, n);
                return n;
            };
        } else {
            bool unsafe = false;
            auto found = folder_.empty() ? std::nullopt : Resolve(folder_, relative, unsafe);
            if (!found) {
                res.status = unsafe ? 400 : 404;
                return;
            }
            std::error_code ec;
            size = fs::file_size(*found, ec);
            auto stream = std::make_shared<std::ifstream>(*found, std::ios::binary);
            if (ec || !*stream) {
                res.status = 404;
                return;
            }
            read = [stream](std::uint64_t at, char* into, size_t want) {
                stream->seekg(static_cast<std::streamoff>(at));
                stream->read(into, static_cast<std::streamsize>(want));
                return static_cast<size_t>(stream->gcount());
            };
        }
        std::uint64_t from = 0;
        std::uint64_t length = size;
        if (req.has_header("Range")) {
            const Slice slice = SliceFor(req.get_header_value("Range"), size);
            if (slice.kind == Slice::Kind::Unsatisfiable) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            if (slice.kind == Slice::Kind::Part) {
                from = slice.first;
                length = slice.last - slice.first + 1;
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(slice.first) + "-" +
                                                    std::to_string(slice.last) + "/" +
                                                    std::to_string(size));
            }
        }
        std::optional<std::uint64_t> pause;
        if (auto it = rules_.pauseAfter.find(relative); it != rules_.pauseAfter.end())
            pause = it->second;
        res.set_content_provider(
            static_cast<size_t>(length), "application/octet-stream",
            [read = std::move(read), from, pause, relative, traffic = traffic_.get(),
             buffer = std::make_shared<std::vector<char>>(kChunk)](size_t offset, size_t wanted,
                                                                   httplib::DataSink& sink) {
                size_t want = std::min(wanted, buffer->size());
                if (pause && offset >= *pause) {
                    if (!traffic->WaitForRelease(relative))
                        return false;
                } else if (pause) {
                    want = std::min(want, static_cast<size_t>(*pause - offset));
                }
                const size_t got = read(from + offset, buffer->data(), want);
                if (got == 0)
                    return false;
                return sink.write(buffer->data(), got);
            });
    });
}

}  // namespace mirewind
