#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace mirewind {

namespace engine {
class Settings;
}

class RequestGate;

// Serves a folder of built bundles read-only over plain HTTP on 127.0.0.1, laid out as the
// game's web server is: a file DIR/Android/Android is at "/bundles/mirewind/Android/Android",
// so the web server base to give the game is BaseUrl(). With the hosting-info option the
// server also answers "/bundles/mirewind/vornel.txt", which the game asks for to learn that
// this server hosts the bundles.
//
// Only GET and HEAD of regular files inside the folder are answered. A path with "." or ".."
// segments, a backslash, an empty segment (which an absolute path after the prefix makes) or
// one that leads out of the folder through a link is refused with 400; anything else missing
// is 404.
//
// A single byte range is answered 206 with that part of the file (a last byte past the end
// is the end); one that starts at or past the end is answered 416. Several ranges at once are
// answered with the whole file.
//
// Slow clients do not stop it answering others (see RequestGate): a request head must come
// whole within "serve.requestHeadTimeout" seconds (5) of the connection, and at most
// "serve.maxConnections" (256) connections are open at once.
class BundleServer {
  public:
    static constexpr std::string_view kPrefix = "/bundles/mirewind/";
    static constexpr std::string_view kHostingInfo = "vornel.txt";

    struct Limits {
        std::chrono::milliseconds headDeadline{5000};
        int maxConnections = 256;
    };
    // The limits the settings give; values out of range are held to it.
    static Limits LimitsFrom(const engine::Settings& settings);

    BundleServer(std::filesystem::path folder, bool hostingInfo);
    BundleServer(std::filesystem::path folder, bool hostingInfo, Limits limits);
    ~BundleServer();
    BundleServer(const BundleServer&) = delete;
    BundleServer& operator=(const BundleServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port chosen by the system) and serves from a
    // thread of its own. False when the folder is not a directory or the port cannot be had.
    bool Start(int port = 0);
    void Stop();
    bool Running() const { return port_ != 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/bundles/mirewind"
    std::string BaseUrl() const;

  private:
    class Router;

    void Routes();

    std::filesystem::path folder_;
    bool hostingInfo_ = false;
    Limits limits_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<RequestGate> gate_;
    int port_ = 0;
};

}  // namespace mirewind
