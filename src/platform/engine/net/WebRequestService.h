#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

namespace mirewind::engine {

class CurlWebRequest;
class Runtime;
class WebRequest;

// The downloads of one run: one transfer multiplexer shared by every request, driven by a
// BeforeFrame system. Each frame's poll moves every transfer along as far as the sockets allow
// and returns at once; nothing here ever waits inside a frame.
//
// Limits read from the run's settings when a request starts:
//   net.maxRedirects   redirects followed (5)
//   net.connectTimeout seconds to establish a connection (10; at most a day)
//   net.idleTimeout    seconds below the least rate before the transfer fails (30; whole
//                      seconds, at least 1, at most a day)
//   net.minRate        the least rate, in bytes a second, averaged over the idle time (1024;
//                      at least 1)
//   net.transferTimeout seconds a whole transfer may take, connection included (600; at most
//                      a day)
//   net.maxBodyBytes   largest body accepted (512 MiB)
//
// When the run ends, requests still held elsewhere finish with an error and stay readable.
class WebRequestService {
  public:
    static constexpr int kDefaultMaxRedirects = 5;
    static constexpr double kDefaultConnectTimeout = 10.0;
    static constexpr double kDefaultIdleTimeout = 30.0;
    static constexpr int kDefaultMinRate = 1024;
    static constexpr double kDefaultTransferTimeout = 600.0;
    static constexpr std::uint64_t kDefaultMaxBodyBytes = 512ull * 1024 * 1024;

    explicit WebRequestService(Runtime& runtime);
    ~WebRequestService();
    WebRequestService(const WebRequestService&) = delete;
    WebRequestService& operator=(const WebRequestService&) = delete;

    std::shared_ptr<WebRequest> Get(std::string url);

    // One frame's worth of work: transfers advance, finished ones report.
    void Poll();
    // For headless loops (tests, tools, benchmarks) that have nothing else to do between
    // frames: sleeps until a transfer's socket is ready or `timeoutMs` pass. Never called by
    // the frame itself.
    void WaitForActivity(int timeoutMs);
    // Requests started and not yet finished.
    size_t ActiveCount() const { return active_.size(); }

  private:
    friend class CurlWebRequest;
    void Remove(CurlWebRequest* request);

    Runtime& runtime_;
    void* multi_ = nullptr;
    int system_ = 0;
    std::unordered_set<CurlWebRequest*> active_;
};

}  // namespace mirewind::engine
