/*
 * Runs a loopback HTTP server that breaks its replies in a chosen way, and a bare client that
 * sends a request target unchanged. The constructor binds the listener and starts the accepting
 * thread, which gives each connection a worker that reads the request, acts out the fault and
 * closes the socket. Waiting loops poll in short ticks so that they see the stop flag, and the
 * mutex guards the open sockets while threads come and go. Teardown runs in a fixed order: flag,
 * acceptor, sockets, workers, listener.
 */
#include "platform/engine/net/FaultServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace mirewind::engine::test {

namespace {

constexpr int kTick = 20;  // ms between looks at the stop flag

// send may take only part of the bytes, so the view shrinks until nothing is left. MSG_NOSIGNAL
// turns a vanished peer into a false result; without it SIGPIPE could end the test process.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The blank line that ends the headers is left to the caller, who can first add a length, or add
// none as the endless reply does.
std::string Head(int status, std::string_view reason, std::string_view headers) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n" +
           std::string(headers) + "Connection: close\r\n";
}

std::string Length(std::uint64_t length) {
    return "Content-Length: " + std::to_string(length) + "\r\n";
}

}  // namespace

FaultServer::FaultServer(Reply reply) : reply_(std::move(reply)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname then writes back into address.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("fault server: no loopback port");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

FaultServer::~FaultServer() {
    stop_.store(true);
    // Joined before anything else: from here on workers_ cannot grow, so the loop that joins it
    // needs no lock.
    acceptor_.join();
    {
        // The shutdown wakes a worker blocked in send, as an endless reply is when the client
        // stops reading. The lock must be released before the joins, because each worker takes it
        // to finish.
        std::lock_guard lock(mutex_);
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_)
        worker.join();
    ::close(listener_);
}

std::string FaultServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void FaultServer::AcceptLoop() {
    while (!Stopping()) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, kTick) <= 0)
            continue;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        // Held over both insertions, so that a worker which finishes at once still finds its
        // descriptor in open_.
        std::lock_guard lock(mutex_);
        open_.push_back(fd);
        workers_.emplace_back([this, fd] {
            Serve(fd);
            std::lock_guard inner(mutex_);
            // Erased and closed under one lock; otherwise the destructor could shut down a number
            // that the system has already given to another socket.
            open_.erase(std::find(open_.begin(), open_.end(), fd));
            ::close(fd);
        });
    }
}

void FaultServer::HoldOpen(int fd) {
    char scratch[4096];
    while (!Stopping()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kTick) <= 0)
            continue;
        // Bytes the client still sends are read and dropped. Both 0, an orderly close, and -1,
        // such as a reset, count as the client leaving; a stop of the server does not.
        if (::recv(fd, scratch, sizeof(scratch), 0) <= 0) {
            ++clientClosed_;
            return;
        }
    }
}

void FaultServer::Serve(int fd) {
    std::string request;
    char buffer[4096];
    // The request may come in pieces, and the blank line after its headers marks the end. No
    // request body is waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (Stopping())
            return;
        if (::poll(&p, 1, kTick) <= 0)
            continue;
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            // The client went before its request was whole (a request dropped at once): that
            // is a close while the server held the connection too.
            ++clientClosed_;
            return;
        }
        request.append(buffer, static_cast<size_t>(n));
    }
    // For "GET /hop/3 HTTP/1.1" start is 4 and the next space is at 10, which gives the 6
    // characters /hop/3.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    const Reply& r = reply_;
    switch (r.fault) {
        case Fault::Status:
            SendAll(fd,
                    Head(r.status, r.reason, r.headers) + Length(r.body.size()) + "\r\n" + r.body);
            return;
        case Fault::ResetHalfway: {
            SendAll(fd, Head(200, "OK", r.headers) + Length(r.body.size()) + "\r\n" +
                            r.body.substr(0, r.body.size() / 2));
            // A zero linger turns the close into a reset.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
            return;
        }
        case Fault::Truncated:
            SendAll(fd, Head(200, "OK", r.headers) + Length(r.declaredLength) + "\r\n" + r.body);
            ::shutdown(fd, SHUT_WR);
            return;
        case Fault::Stall:
            SendAll(fd, Head(200, "OK", r.headers) + Length(2 * r.body.size()) + "\r\n" + r.body);
            HoldOpen(fd);
            return;
        case Fault::Silent:
            HoldOpen(fd);
            return;
        case Fault::Endless: {
            if (!SendAll(fd, Head(200, "OK", r.headers) + "\r\n"))
                return;
            const std::string chunk(64 * 1024, 'x');
            // Ends only on the stop flag or when a send fails, so a client has to break off by its
            // own limit.
            while (!Stopping() && SendAll(fd, chunk)) {
            }
            return;
        }
        case Fault::Redirects: {
            constexpr std::string_view kHop = "/hop/";
            // rfind from position 0 matches only a prefix. /hop/3 gives 3 and a redirect to
            // /hop/2; a path without the prefix counts as 0 and gets the final answer.
            int left = path.rfind(kHop, 0) == 0 ? std::stoi(path.substr(kHop.size())) : 0;
            if (left > 0)
                SendAll(fd,
                        Head(302, "Found", "Location: /hop/" + std::to_string(left - 1) + "\r\n") +
                            Length(0) + "\r\n");
            else
                SendAll(fd, Head(200, "OK", r.headers) + Length(r.body.size()) + "\r\n" + r.body);
            return;
        }
    }
}

std::string FaultServer::RawGet(int port, std::string_view target) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string response;
    // A bound on a server that never answers, so a broken test ends.
    timeval patience{10, 0};
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        SendAll(fd, "GET " + std::string(target) +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
        char buffer[4096];
        ssize_t n;
        // The request asks for the connection to be closed, so a server that honours this ends the
        // loop with a 0; otherwise the receive timeout does.
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
            response.append(buffer, static_cast<size_t>(n));
    }
    if (fd >= 0)
        ::close(fd);
    return response;
}

}  // namespace mirewind::engine::test
