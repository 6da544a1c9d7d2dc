#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mirewind::engine::test {

// A small HTTP/1.1 server on 127.0.0.1 (a free port) that answers every request with one
// chosen fault, for tests of anything that downloads:
//
//   test::FaultServer server({.fault = test::FaultServer::Fault::Truncated,
//                             .body = "half", .declaredLength = 100});
//   auto request = WebRequest::Get(server.Url("/bundle"));
//   ... step frames until request->IsDone() ...
//
// Faults:
//   Status        the status line `status` `reason`, `headers`, then `body` with its length
//   ResetHalfway  a 200 declaring all of `body`, half of it, then a connection reset
//   Truncated     a 200 declaring `declaredLength` bytes, `body` (shorter), then a clean close
//   Stall         a 200 declaring twice `body`, `body`, then silence with the connection open
//   Silent        reads the request and never answers
//   Endless       a 200 without a length whose body never ends
//   Redirects     "/hop/N" redirects to "/hop/N-1"; "/hop/0" answers 200 with `body`
//
// Silent and stalled connections stay open until the client closes them (ClientClosed()
// counts those) or the server goes. Requests are served each on a thread of their own.
class FaultServer {
  public:
    enum class Fault { Status, ResetHalfway, Truncated, Stall, Silent, Endless, Redirects };
    struct Reply {
        Fault fault = Fault::Status;
        int status = 200;
        std::string reason = "OK";
        std::string body;
        std::uint64_t declaredLength = 0;
        // Extra header lines, each ending in "\r\n".
        std::string headers;
    };

    explicit FaultServer(Reply reply);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    int Port() const { return port_; }
    std::string Url(std::string_view path = "/file") const;
    // Connections accepted so far, and those the client closed while the server held them.
    int Connections() const { return connections_.load(); }
    int ClientClosed() const { return clientClosed_.load(); }

    // Sends `target` verbatim in a GET to 127.0.0.1:port (no client in between to tidy the
    // path) and answers the whole response, or "" when nothing came back.
    static std::string RawGet(int port, std::string_view target);

  private:
    void AcceptLoop();
    void Serve(int fd);
    // Waits until the client closes `fd` or the server stops.
    void HoldOpen(int fd);
    bool Stopping() const { return stop_.load(); }

    Reply reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> clientClosed_{0};
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> open_;
    std::thread acceptor_;
};

}  // namespace mirewind::engine::test
