#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace mirewind {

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
class BundleServer {
  public:
    static constexpr std::string_view kPrefix = "/bundles/mirewind/";
    static constexpr std::string_view kHostingInfo = "vornel.txt";

    BundleServer(std::filesystem::path folder, bool hostingInfo);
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
    void Routes();

    std::filesystem::path folder_;
    bool hostingInfo_ = false;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace mirewind
