/*
 * Serves one connected socket to the HTTP library: reads hand out the bytes already received until
 * they are used up and only then turn to the socket. Past them, reads and writes share one
 * pattern, a poll for readiness followed by a non-blocking call, repeated when the call finds the
 * socket not ready after all. The descriptor is neither opened nor closed here.
 */
#include "app/BufferedSocketStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirewind {

namespace {

using Namer = int (*)(int, sockaddr*, socklen_t*);

// One body serves both ends of the connection, the system call being passed in. A failed call, or
// a family other than IPv4 and IPv6, leaves an empty ip and port 0.
void Address(int socket, Namer name, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t size = sizeof(address);
    ip.clear();
    port = 0;
    if (name(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

// The lower clamp matters because poll takes a negative timeout as "wait forever"; 0 becomes 1 ms,
// and two hours become 3600000 ms.
BufferedSocketStream::BufferedSocketStream(int socket, std::string received,
                                           std::chrono::milliseconds timeout)
    : socket_(socket),
      received_(std::move(received)),
      timeoutMs_(static_cast<int>(std::clamp<long long>(timeout.count(), 1, 3600 * 1000))) {}

bool BufferedSocketStream::Wait(short events) const {
    pollfd p{socket_, events, 0};
    int n;
    do {
        n = ::poll(&p, 1, timeoutMs_);
    } while (n < 0 && errno == EINTR);
    // A hang-up or an error counts as ready, so that the recv or send that follows reports it.
    return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

bool BufferedSocketStream::is_readable() const {
    return offset_ < received_.size() || Wait(POLLIN);
}

bool BufferedSocketStream::is_writable() const {
    return Wait(POLLOUT);
}

ssize_t BufferedSocketStream::read(char* ptr, size_t size) {
    if (offset_ < received_.size()) {
        // A read never mixes the two sources: with 10 bytes left and room for 4096 it returns 10
        // at once, without waiting for the socket.
        const size_t n = std::min(size, received_.size() - offset_);
        std::memcpy(ptr, received_.data() + offset_, n);
        offset_ += n;
        return static_cast<ssize_t>(n);
    }
    for (;;) {
        if (!Wait(POLLIN))
            return -1;
        ssize_t n = ::recv(socket_, ptr, size, MSG_DONTWAIT);
        if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return n;
    }
}

ssize_t BufferedSocketStream::write(const char* ptr, size_t size) {
    for (;;) {
        if (!Wait(POLLOUT))
            return -1;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(socket_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return n;
    }
}

void BufferedSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    Address(socket_, &::getpeername, ip, port);
}

void BufferedSocketStream::get_local_ip_and_port(std::string& ip, int& port) const {
    Address(socket_, &::getsockname, ip, port);
}

}  // namespace mirewind
