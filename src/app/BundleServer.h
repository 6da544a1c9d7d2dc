#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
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
//
// Rules make it a host that a scenario scripts: files served from memory, a status answered
// for a path in place of its file, a reply held after so many bytes of its body until
// Release(), and every request counted by its path. Paths in rules are those below the prefix
// ("Android/audio").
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

    struct Rules {
        // Served before the folder's files of the same path.
        std::map<std::string, std::string, std::less<>> files;
        // Answered with the status and no body, whether the path has a file or not.
        std::map<std::string, int, std::less<>> status;
        // The reply stops after this many bytes of its body, until the path is released.
        std::map<std::string, std::uint64_t, std::less<>> pauseAfter;
    };

    BundleServer(std::filesystem::path folder, bool hostingInfo);
    BundleServer(std::filesystem::path folder, bool hostingInfo, Limits limits);
    // An empty folder serves the rules' files alone.
    BundleServer(std::filesystem::path folder, bool hostingInfo, Limits limits, Rules rules);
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

    // Requests so far by path (below the prefix, or the whole path for one outside it),
    // whatever they were answered.
    std::map<std::string, int, std::less<>> Requests() const;
    // The held replies of the path go on, and its later replies are not held.
    void Release(std::string_view path);
    // Replies held at their pause now.
    int Held() const;

  private:
    class Router;
    struct Traffic;

    void Routes();

    std::filesystem::path folder_;
    bool hostingInfo_ = false;
    Limits limits_;
    Rules rules_;
    std::unique_ptr<Traffic> traffic_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<RequestGate> gate_;
    int port_ = 0;
};

}  // namespace mirewind
