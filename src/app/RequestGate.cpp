/*
 * Moves each connection from a single gathering thread to a pool of workers. The gatherer keeps
 * unfinished heads in a local list that needs no lock; a whole head goes through heads_, guarded
 * by mutex_, to the first free worker, which calls the handler and then closes the socket. A
 * socket has one owner at a time, and open_ counts it from acceptance until Close. Stop ends the
 * gatherer before the workers, so no new head can arrive while they finish.
 */
#include "app/RequestGate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirewind {

namespace {

using GateClock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 4096;
constexpr std::string_view kEndOfHead = "\r\n\r\n";

// One attempt that neither blocks nor raises SIGPIPE if the peer has gone; the result is ignored
// because the connection is closed next anyway.
void SendStatus(int socket, const char* status) {
    const std::string reply =
        std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    ::send(socket, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Whatever the peer sent that nobody will read: closing over unread bytes would reset the
// connection and could take the refusal with it.
void Drain(int socket) {
    char scrap[kReadChunk];
    while (::recv(socket, scrap, sizeof(scrap), MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

RequestGate::RequestGate(Limits limits, Handler handler)
    : limits_(limits), handler_(std::move(handler)) {
    // With no workers, whole heads would wait forever; with no connections allowed, every client
    // would be refused.
    limits_.maxConnections = std::max(1, limits_.maxConnections);
    limits_.workers = std::max(1, limits_.workers);
}

RequestGate::~RequestGate() {
    Stop();
}

int RequestGate::Start(int port) {
    if (listener_ >= 0)
        return 0;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return 0;
    // Address reuse only, no port sharing: a second server on a port in use must fail.
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof(address);
    // getsockname replaces port 0 with the one the system picked, which is what Start answers. The
    // pipe comes last, so a failure at any step leaves only the listener to close, and Start can
    // be tried again.
    if (port < 0 || port > 65535 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 128) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(listener_);
        listener_ = -1;
        return 0;
    }
    // Cleared before the threads start, since an earlier Stop leaves it set and they would exit at
    // once.
    stopping_ = false;
    gatherer_ = std::thread([this] { GatherLoop(); });
    for (int i = 0; i < limits_.workers; ++i)
        workers_.emplace_back([this] { WorkLoop(); });
    return ntohs(address.sin_port);
}

// Must not be called from a handler: it joins the worker that would be running it.
void RequestGate::Stop() {
    if (listener_ < 0)
        return;
    stopping_ = true;
    // The gatherer may be in poll with no timeout; a byte in the pipe wakes it.
    [[maybe_unused]] auto woken = ::write(wake_[1], "x", 1);
    gatherer_.join();
    {
        // Taking the lock after stopping_ is set also keeps the wakeup below from being lost: a
        // worker is either already waiting or will see the flag when it next checks. None can
        // start on another head after this.
        std::lock_guard lock(mutex_);
        // A client that reads slowly must not hold the stop for its write timeouts.
        for (int socket : answering_)
            ::shutdown(socket, SHUT_RDWR);
    }
    ready_.notify_all();
    for (auto& worker : workers_)
        worker.join();
    workers_.clear();
    // Heads no worker took are closed unanswered. All threads are joined, so heads_ needs no lock
    // here.
    for (auto& [socket, received] : heads_)
        Close(socket);
    heads_.clear();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listener_ = -1;
    wake_[0] = wake_[1] = -1;
}

void RequestGate::GatherLoop() {
    std::vector<Gathering> gathering;
    std::vector<pollfd> watched;
    while (!stopping_) {
        watched.assign({{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}});
        int timeout = -1;
        const auto now = GateClock::now();
        for (const Gathering& g : gathering) {
            watched.push_back({g.socket, POLLIN, 0});
            // Rounded up, so that 0.4 ms left waits 1 ms; rounding down would give 0 and make poll
            // spin until the deadline.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(g.deadline - now).count();
            // The nearest deadline sets the timeout. With nothing gathering it stays -1, and poll
            // waits for a connection or the wake pipe.
            timeout = timeout < 0
                          ? static_cast<int>(std::max<long long>(0, left))
                          : std::min(timeout, static_cast<int>(std::max<long long>(0, left)));
        }
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            break;
        if (watched[0].revents != 0) {
            char scrap[64];
            while (::read(wake_[0], scrap, sizeof(scrap)) > 0) {
            }
        }
        const auto after = GateClock::now();
        std::vector<Gathering> still;
        still.reserve(gathering.size());
        for (size_t i = 0; i < gathering.size(); ++i) {
            Gathering& g = gathering[i];
            // Entries 0 and 1 are the pipe and the listener, so connection i is at i + 2. Reading
            // comes before the deadline check, so a head completed by these bytes is handed on
            // even if its time has just run out.
            if (watched[i + 2].revents != 0 && !ReadHead(g))
                continue;
            if (after >= g.deadline) {
                Refuse(g.socket, "408 Request Timeout");
                continue;
            }
            still.push_back(std::move(g));
        }
        gathering = std::move(still);
        // New connections join only after the loop above, which relies on gathering matching the
        // order of watched.
        if (watched[1].revents != 0)
            AcceptAll(gathering);
    }
    for (const Gathering& g : gathering)
        Close(g.socket);
}

void RequestGate::AcceptAll(std::vector<Gathering>& gathering) {
    for (;;) {
        int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
            return;
        // Only this thread raises open_, while others can only lower it, so the check and the
        // increment cannot overshoot the limit together. A refused connection was never counted
        // and therefore does not go through Close.
        if (open_.load() >= limits_.maxConnections) {
            SendStatus(socket, "503 Service Unavailable");
            Drain(socket);
            ::close(socket);
            continue;
        }
        ++open_;
        gathering.push_back({socket, {}, GateClock::now() + limits_.headDeadline});
    }
}

bool RequestGate::ReadHead(Gathering& g) {
    char chunk[kReadChunk];
    for (;;) {
        ssize_t n = ::recv(g.socket, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // Zero means the peer closed before its head was whole; it is dropped without an answer,
        // as on a read error.
        if (n <= 0) {
            Close(g.socket);
            return false;
        }
        // The end mark may be split between reads, so the search backs up three bytes. With 10
        // bytes held that end in "\r\n\r", it starts at 7 and finds the mark when "\n" arrives,
        // without rescanning the whole head.
        const size_t from = g.received.size() < kEndOfHead.size() - 1
                                ? 0
                                : g.received.size() - (kEndOfHead.size() - 1);
        g.received.append(chunk, static_cast<size_t>(n));
        if (g.received.find(kEndOfHead, from) != std::string::npos) {
            {
                std::lock_guard lock(mutex_);
                heads_.emplace_back(g.socket, std::move(g.received));
            }
            ready_.notify_one();
            return false;
        }
        if (g.received.size() > kMaxHeadBytes) {
            Refuse(g.socket, "431 Request Header Fields Too Large");
            return false;
        }
    }
}

void RequestGate::Refuse(int socket, const char* status) {
    SendStatus(socket, status);
    Close(socket);
}

// For counted sockets only, once each, as it gives back their place in open_. Ending the write
// side first lets the peer see the end of the answer before unread bytes are discarded.
void RequestGate::Close(int socket) {
    ::shutdown(socket, SHUT_WR);
    Drain(socket);
    ::close(socket);
    --open_;
}

void RequestGate::WorkLoop() {
    for (;;) {
        std::pair<int, std::string> head;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !heads_.empty(); });
            if (stopping_)
                return;
            head = std::move(heads_.front());
            heads_.pop_front();
            // Entered under the same lock that took the head, so Stop finds each socket either in
            // heads_ or here.
            answering_.insert(head.first);
        }
        // Runs without the lock, so workers answer in parallel and the gatherer can keep queueing.
        handler_(head.first, std::move(head.second));
        {
            std::lock_guard lock(mutex_);
            // Removed before the close: afterwards the system may reuse the number, and Stop would
            // shut down someone else's socket.
            answering_.erase(head.first);
        }
        Close(head.first);
    }
}

}  // namespace mirewind
