/*
 * Serves a folder over HTTP on loopback and spoils the answers for chosen names. The constructor
 * binds a port, listens on a thread of its own and returns once the server runs. A request under
 * the prefix is counted, its fault looked up, and then it gets a file, an endless body or silence.
 * The stop flag and its condition variable end held and endless answers so that the destructor can
 * join.
 */
#include "reliability/NetworkFaultServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mirewind::test {

namespace fs = std::filesystem;

NetworkFaultServer::NetworkFaultServer(fs::path folder)
    : folder_(std::move(folder)), server_(std::make_unique<httplib::Server>()) {
    server_->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // One request per connection: an idle kept-alive connection would hold the stop.
    server_->set_keep_alive_max_count(1);
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string_view path = req.path;
        if (!path.starts_with(kPrefix)) {
            res.status = 404;
            return;
        }
        const std::string name(path.substr(kPrefix.size()));
        const Fault fault = FaultOf(name);
        switch (fault) {
            case Fault::Silent:
                HoldUntilStopped();
                return;
            case Fault::Endless: {
                // httplib calls the provider after the handler has returned, so the lambda shares
                // ownership of the chunk. Answering false ends the body.
                auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
                res.set_chunked_content_provider(
                    "application/octet-stream", [this, chunk](size_t, httplib::DataSink& sink) {
                        return !stopping_.load() && sink.write(chunk->data(), chunk->size());
                    });
                return;
            }
            case Fault::Trickle:
            case Fault::Steady: {
                auto chunk = std::make_shared<std::string>(fault == Fault::Trickle ? 1 : 1024, 'x');
                res.set_chunked_content_provider(
                    "application/octet-stream", [this, chunk](size_t, httplib::DataSink& sink) {
                        std::unique_lock lock(mutex_);
                        // The wait sets the pace and also ends at once on a stop. With one chunk
                        // per 50 ms, a body runs at no more than about 20 bytes or 20 KiB a
                        // second.
                        if (stopped_.wait_for(lock, std::chrono::milliseconds(50),
                                              [this] { return stopping_.load(); }))
                            return false;
                        // A write to a slow client must not hold the mutex that other requests and
                        // the destructor need.
                        lock.unlock();
                        return sink.write(chunk->data(), chunk->size());
                    });
                return;
            }
            case Fault::None:
                break;
        }
        // The names are the test's own; a climb out of the folder is still refused.
        if (name.find("..") != std::string::npos) {
            res.status = 400;
            return;
        }
        std::ifstream in(folder_ / name, std::ios::binary);
        if (!in || !fs::is_regular_file(folder_ / name)) {
            res.status = 404;
            return;
        }
        res.set_content(std::string(std::istreambuf_iterator<char>(in), {}),
                        "application/octet-stream");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("network fault server: no loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() sent before the server runs could be missed, and the destructor would then wait for
    // a thread that keeps listening.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

NetworkFaultServer::~NetworkFaultServer() {
    {
        // Held requests are woken before the join, since the listening thread ends only after its
        // workers have.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    server_->stop();
    thread_.join();
}

void NetworkFaultServer::SetFault(const std::string& name, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[name] = fault;
}

std::string NetworkFaultServer::Host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string NetworkFaultServer::BaseUrl() const {
    // Drops the prefix's last slash, 18 characters to 17, so callers add paths that start with
    // one.
    return "http://" + Host() + std::string(kPrefix.substr(0, kPrefix.size() - 1));
}

int NetworkFaultServer::Requests(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(name);
    return it == requests_.end() ? 0 : it->second;
}

NetworkFaultServer::Fault NetworkFaultServer::FaultOf(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Counted before the fault or the file is looked at, so requests that end in silence, a 400 or
    // a missing file count too.
    ++requests_[name];
    auto it = faults_.find(name);
    return it == faults_.end() ? Fault::None : it->second;
}

void NetworkFaultServer::HoldUntilStopped() {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_.load(); });
}

}  // namespace mirewind::test
