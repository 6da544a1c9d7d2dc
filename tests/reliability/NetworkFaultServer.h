#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace mirewind::test {

// A web server on 127.0.0.1 that serves a folder the way the game's web server lays it out (a
// file DIR/Android/stage is at "/bundles/mirewind/Android/stage"), except for the files given a
// fault, which fail the way a bad network or a bad server does:
//
//   Silent    the request is read and never answered; the connection stays open
//   Endless   a 200 without a length whose body never ends
//   Trickle   a 200 without a length whose body never ends and comes a byte every 50 ms
//   Steady    a 200 without a length whose body never ends and comes 1 KiB every 50 ms
//
// Faults are set and cleared while the server runs, so a test can let the same URL fail and
// then work. Each request is served on a thread of its own; silent ones are let go when the
// server stops.
class NetworkFaultServer {
  public:
    enum class Fault { None, Silent, Endless, Trickle, Steady };
    static constexpr std::string_view kPrefix = "/bundles/mirewind/";

    explicit NetworkFaultServer(std::filesystem::path folder);
    ~NetworkFaultServer();
    NetworkFaultServer(const NetworkFaultServer&) = delete;
    NetworkFaultServer& operator=(const NetworkFaultServer&) = delete;

    // `name` is the file's path under the folder ("Android/stage", "vornel.txt").
    void SetFault(const std::string& name, Fault fault);
    // "127.0.0.1:PORT"
    std::string Host() const;
    // "http://127.0.0.1:PORT/bundles/mirewind"
    std::string BaseUrl() const;
    // Requests that asked for `name` so far.
    int Requests(const std::string& name) const;

  private:
    Fault FaultOf(const std::string& name);
    // Blocks until the server stops.
    void HoldUntilStopped();

    std::filesystem::path folder_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    // Written under the mutex, so a held request cannot miss the wake-up; read without it by
    // an endless body between its writes.
    std::atomic<bool> stopping_{false};
    std::map<std::string, Fault> faults_;
    std::map<std::string, int> requests_;
};

}  // namespace mirewind::test
