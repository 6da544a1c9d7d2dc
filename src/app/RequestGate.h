#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirewind {

// The front door of a small HTTP server on 127.0.0.1. One thread takes the connections and
// gathers every request head ("...\r\n\r\n") at once, waiting on all their sockets together,
// so a client that sends its head a byte at a time holds a socket but never a worker. A head
// must be whole within the head deadline: a connection still short of it then is answered
// 408 and closed. Whole heads go to a few workers, which call the handler with the socket and
// the bytes read so far (the head and whatever came after it); the gate closes the socket
// when the handler returns.
//
// At most `maxConnections` are open at once, gathering, waiting for a worker or being
// answered; a connection beyond that is answered 503 and closed at once. A head larger than
// kMaxHeadBytes is answered 431.
class RequestGate {
  public:
    static constexpr size_t kMaxHeadBytes = 64 * 1024;

    struct Limits {
        std::chrono::milliseconds headDeadline{5000};
        int maxConnections = 256;
        int workers = 8;
    };
    using Handler = std::function<void(int socket, std::string received)>;

    RequestGate(Limits limits, Handler handler);
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Listens on 127.0.0.1:port (0: a free port the system picks) and starts the threads.
    // Answers the port, or 0 when it cannot be had.
    int Start(int port);
    // Closes every connection, those being answered included, and joins the threads.
    void Stop();

  private:
    struct Gathering {
        int socket = -1;
        std::string received;
        std::chrono::steady_clock::time_point deadline;
    };

    void GatherLoop();
    void AcceptAll(std::vector<Gathering>& gathering);
    // Reads what `g` has sent; false once it is done with here (handed on, refused or gone).
    bool ReadHead(Gathering& g);
    void Refuse(int socket, const char* status);
    void WorkLoop();
    void Close(int socket);

    Limits limits_;
    Handler handler_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> open_{0};
    std::thread gatherer_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<int, std::string>> heads_;
    std::set<int> answering_;
};

}  // namespace mirewind
