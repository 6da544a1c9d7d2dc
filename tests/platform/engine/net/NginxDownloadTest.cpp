/*
 * Downloads from a real nginx through the web request service, which holds the client to a server
 * that shares no code with it. The test writes a file under a temporary root, starts nginx on a
 * free loopback port and steps a runtime until no request is active, then compares bytes, status
 * and error text. The inner scope sets the order of the end: the runtime goes first, then nginx is
 * stopped, and only then is the directory removed in which nginx keeps its files.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/FaultServer.h"
#include "platform/engine/net/WebRequest.h"
#include "platform/engine/net/WebRequestService.h"

extern char** environ;

namespace mirewind::engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNginx = "/usr/sbin/nginx";

// A free loopback port, as the system hands one out; nginx is then told to listen there.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // The socket is already closed here, so another process may take the port before the caller
    // does, and the caller must be ready to try again. 0 means that no port was found.
    return port;
}

// An nginx of its own for one test: configuration, logs, pid and temporary files all in a
// fresh directory, one process in the foreground, stopped and reaped when the test ends.
class Nginx {
  public:
    explicit Nginx(const fs::path& root) : root_(root) {}
    ~Nginx() { Stop(); }

    // Writes the configuration, spawns nginx and polls it, so true means that it has already
    // answered a request on this port.
    bool Start(int port) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before nginx reads it. With daemon and master_process off, the spawned pid is the one
        // that serves, and signalling it is enough.
        std::ofstream(root_ / "nginx.conf")
            << "daemon off;\n"
               "master_process off;\n"
               "worker_processes 1;\n"
               "pid "
            << (root_ / "nginx.pid").string() << ";\n"
            << "error_log " << (root_ / "error.log").string() << " warn;\n"
            << "events { worker_connections 16; }\n"
               "http {\n"
               "  access_log "
            << (root_ / "access.log").string() << ";\n"
            << "  client_body_temp_path " << (root_ / "tmp-body").string() << ";\n"
            << "  proxy_temp_path " << (root_ / "tmp-proxy").string() << ";\n"
            << "  fastcgi_temp_path " << (root_ / "tmp-fastcgi").string() << ";\n"
            << "  uwsgi_temp_path " << (root_ / "tmp-uwsgi").string() << ";\n"
            << "  scgi_temp_path " << (root_ / "tmp-scgi").string() << ";\n"
            << "  server {\n"
               "    listen 127.0.0.1:"
            << port << ";\n"
            << "    root " << (root_ / "www").string() << ";\n"
            << "  }\n"
               "}\n";
        const std::string prefix = root_.string() + "/";
        const std::string conf = (root_ / "nginx.conf").string();
        // Also passed with -e, because nginx opens an error log before it has read the
        // configuration, and its built-in path may not be writable for the user running the test.
        const std::string errors = (root_ / "error.log").string();
        const char* argv[] = {kNginx,       "-p", prefix.c_str(), "-c",
                              conf.c_str(), "-e", errors.c_str(), nullptr};
        if (::posix_spawn(&pid_, kNginx, nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid_ = 0;
            return false;
        }
        // Bounded: ready once it answers, given up if it exits or never does.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            // WNOHANG looks without waiting. An nginx that could not bind has exited and is reaped
            // here; pid_ goes back to 0 so that Stop does not signal a number that may by then
            // belong to another process.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            // Any bytes will do, an error page included, since the question is only whether the
            // server answers.
            if (!test::FaultServer::RawGet(port, "/").empty())
                return true;
            // 500 looks with 10 ms between them give nginx at least five seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Can be called again after a stop: pid_ is cleared once the process is reaped, and the
    // destructor's call then does nothing.
    void Stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        // This wait blocks, so the process is gone before the test removes its directory.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

    std::string Log() const {
        std::ifstream in(root_ / "error.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    fs::path root_;
    pid_t pid_ = 0;
};

TEST(NginxDownloadTest, DownloadsAFileFromAServerWeDidNotWrite) {
    if (!fs::exists(kNginx))
        GTEST_SKIP() << kNginx << " is not installed (scripts/install-deps installs it)";
    const fs::path root =
        fs::temp_directory_path() / ("mirewind-nginx-test-" + std::to_string(::getpid()));
    // An earlier run with the same pid that was cut short may have left its directory behind.
    fs::remove_all(root);
    fs::create_directories(root / "www" / "bundles" / "mirewind" / "Android");
    std::string bytes(2 * 1024 * 1024 + 5, '\0');
    // The bytes are not text: byte 0 is 0, and byte 1 is 7919 >> 3 = 989, of which the low eight
    // bits keep 221. A client that stopped at a zero byte would be caught.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    std::ofstream(root / "www" / "bundles" / "mirewind" / "Android" / "audio", std::ios::binary)
        << bytes;

    std::string url;
    {
        Nginx nginx(root);
        // A port taken between the look and nginx's bind is tried again with another.
        int port = 0;
        for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
            int candidate = FreePort();
            if (nginx.Start(candidate))
                port = candidate;
        }
        ASSERT_NE(port, 0) << nginx.Log();

        Settings settings = test::TestSettings();
        settings.Set("net.idleTimeout", 5);
        Runtime runtime(settings);
        auto& service = runtime.Service<WebRequestService>();
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        auto request = WebRequest::Get(base + "/bundles/mirewind/Android/audio");
        auto missing = WebRequest::Get(base + "/bundles/mirewind/vornel.txt");
        // Both requests share these frames, and the count reaches 0 when both have ended. The cap
        // ends the loop if one hangs, and the IsDone checks then fail.
        for (int frame = 0; frame < 3000 && service.ActiveCount() > 0; ++frame) {
            runtime.Step();
            service.WaitForActivity(20);
        }
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->Error(), "");
        EXPECT_EQ(request->StatusCode(), 200);
        EXPECT_EQ(request->Progress(), 1.0f);
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print two megabytes of binary on a
        // mismatch.
        EXPECT_TRUE(request->Data() == bytes);
        ASSERT_TRUE(missing->IsDone());
        EXPECT_EQ(missing->StatusCode(), 404);
        // A 404 is a finished request whose error is the server's own status line.
        EXPECT_EQ(missing->Error(), "HTTP/1.1 404 Not Found");
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace mirewind::engine
