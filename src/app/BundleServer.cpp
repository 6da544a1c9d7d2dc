/*
 * Serves the files of one folder to clients on the same machine. Start settles the folder and the
 * port and registers the routes, then gives httplib's blocking loop a thread; Stop ends the loop,
 * joins the thread and drops the server, in that order. Requests are handled on httplib's threads
 * and only read folder_, which is settled before the loop begins. Resolve turns a request path
 * into a file inside the folder or a refusal, and the file is then streamed piece by piece.
 */
#include "app/BundleServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace mirewind {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHostingInfoText = "mirewind bundles\n";
// The most that one call of the content provider reads: a file of 2.5 MiB goes out in three pieces
// of 1, 1 and 0.5 MiB.
constexpr size_t kChunk = 1024 * 1024;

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

BundleServer::BundleServer(fs::path folder, bool hostingInfo)
    : folder_(std::move(folder)), hostingInfo_(hostingInfo) {}

BundleServer::~BundleServer() {
    Stop();
}

std::string BundleServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) +
           std::string(kPrefix.substr(0, kPrefix.size() - 1));
}

bool BundleServer::Start(int port) {
    // A second start keeps the present port, whatever `port` says.
    if (Running())
        return true;
    std::error_code ec;
    fs::path root = fs::canonical(folder_, ec);
    if (ec || !fs::is_directory(root, ec))
        return false;
    folder_ = root;
    server_ = std::make_unique<httplib::Server>();
    // Address reuse only: with the library's default port sharing, a second server would
    // quietly take half the connections of one already on the port.
    server_->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // One request per connection: a client's idle kept-alive connection would otherwise hold
    // Stop() for the library's keep-alive wait.
    server_->set_keep_alive_max_count(1);
    Routes();
    int bound = 0;
    if (port == 0)
        bound = server_->bind_to_any_port("127.0.0.1");
    else if (server_->bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound <= 0) {
        server_.reset();
        return false;
    }
    port_ = bound;
    // Shared, since the thread sets it when the loop ends, which may be long after this call has
    // returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([server = server_.get(), finished] {
        server->listen_after_bind();
        finished->store(true);
    });
    // A stop that came before the loop began would be lost, and the loop would never end.
    while (!server_->is_running() && !finished->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (finished->load()) {
        Stop();
        return false;
    }
    return true;
}

// Does nothing when already stopped, so the destructor may call it again. The thread uses a raw
// pointer to the server, so the join must come before the reset.
void BundleServer::Stop() {
    if (!server_)
        return;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
    port_ = 0;
}

void BundleServer::Routes() {
    const std::string prefix(kPrefix);
    // httplib tries handlers in the order they were added, so this one must precede the catch-all,
    // which would look for a file of that name instead.
    if (hostingInfo_) {
        server_->Get(prefix + std::string(kHostingInfo),
                     [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(std::string(kHostingInfoText), "text/plain");
                     });
    }
    server_->Get(".*", [this, prefix](const httplib::Request& req, httplib::Response& res) {
        std::string_view path = req.path;
        if (path.substr(0, prefix.size()) != prefix) {
            res.status = 404;
            return;
        }
        bool unsafe = false;
        auto file = Resolve(folder_, path.substr(prefix.size()), unsafe);
        if (!file) {
            res.status = unsafe ? 400 : 404;
            return;
        }
        std::error_code ec;
        const auto size = fs::file_size(*file, ec);
        // Held by a shared pointer because the provider below runs after this handler has returned
        // and must be copyable.
        auto stream = std::make_shared<std::ifstream>(*file, std::ios::binary);
        if (ec || !*stream) {
            res.status = 404;
            return;
        }
        res.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                                 [stream, buffer = std::make_shared<std::vector<char>>(kChunk)](
                                     size_t offset, size_t length, httplib::DataSink& sink) {
                                     stream->seekg(static_cast<std::streamoff>(offset));
                                     const size_t want = std::min(length, buffer->size());
                                     stream->read(buffer->data(),
                                                  static_cast<std::streamsize>(want));
                                     const auto got = static_cast<size_t>(stream->gcount());
                                     // Nothing could be read although bytes are still owed, as
                                     // when the file has shrunk since its size was taken: false
                                     // ends the transfer.
                                     if (got == 0)
                                         return false;
                                     return sink.write(buffer->data(), got);
                                 });
    });
}

}  // namespace mirewind
