/*
 * Starts real bundle servers on local ports and checks what they answer to raw HTTP requests. Most
 * tests fetch a whole reply with FaultServer::RawGet and compare its status line or the end of its
 * body; the pause test uses its own socket helpers, because it must look at a reply that is still
 * incomplete. The fixture lays out a shared folder with one real file and a link leading out of
 * it. Rules passed to a server add files from memory, fixed statuses and pauses on top of that
 * folder.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/BundleServer.h"
#include "platform/engine/net/FaultServer.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::test::FaultServer;

// An empty response stays empty here, so a server that did not answer fails the status comparison
// instead of throwing.
std::string StatusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// A GET of `target` left open, to read its reply a piece at a time.
int SendBundleServerRequest(int port, const std::string& target) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // A bound on a server that never answers, so a broken test ends.
    timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return -1;
    // Connection: close makes the end of the reply visible as the end of the stream, which the
    // reader below relies on when it is given no byte count.
    const std::string head =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a connection already closed by the server into an error return; without
    // it SIGPIPE could end the whole test binary.
    if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size()))
        return -1;
    return fd;
}

// Reads until the reply holds `bodyBytes` bytes after its head, or it ends (`bodyBytes` < 0).
std::string ReadBundleServerReply(int fd, std::string reply, long bodyBytes) {
    char buffer[4096];
    while (true) {
        // The 4 is the length of the blank-line separator. With bodyBytes at 4, a head followed by
        // "0123" leaves exactly 4 bytes and returns without another recv, which would otherwise
        // block on a paused server until the timeout.
        const auto head = reply.find("\r\n\r\n");
        if (bodyBytes >= 0 && head != std::string::npos &&
            reply.size() - head - 4 >= static_cast<size_t>(bodyBytes))
            return reply;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // A closed connection, an error and the receive timeout all end here with whatever has
        // arrived, so callers judge the text and not a return code.
        if (n <= 0)
            return reply;
        reply.append(buffer, static_cast<size_t>(n));
    }
}

// DIR/served is what the server shares; DIR/outside.txt sits next to it, where no request may
// reach.
class BundleServerTest : public ::testing::Test {
  protected:
    BundleServerTest() {
        static int counter = 0;
        // The process id keeps parallel test runs apart and the counter keeps the fixtures of one
        // run apart. A later process can get the same id again, so leftovers are removed before
        // the folder is filled.
        root_ = fs::temp_directory_path() /
                ("mirewind-bundle-server-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(served() / "Android" / "sub");
        std::ofstream(served() / "Android" / "Android", std::ios::binary) << "catalogue";
        std::ofstream(root_ / "outside.txt") << "secret";
        fs::create_symlink(root_ / "outside.txt", served() / "Android" / "link");
    }
    ~BundleServerTest() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path served() const { return root_ / "served"; }

    fs::path root_;
};

TEST_F(BundleServerTest, ServesTheFolderUnderTheBundlePrefix) {
    BundleServer server(served(), false);
    // Port 0 lets the system pick a free port, so tests can run side by side; the real number is
    // known from Port() only after Start.
    ASSERT_TRUE(server.Start(0));
    EXPECT_GT(server.Port(), 0);
    EXPECT_EQ(server.BaseUrl(),
              "http://127.0.0.1:" + std::to_string(server.Port()) + "/bundles/mirewind");
    const auto response = FaultServer::RawGet(server.Port(), "/bundles/mirewind/Android/Android");
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
    EXPECT_TRUE(response.ends_with("\r\n\r\ncatalogue"));
    EXPECT_NE(response.find("Content-Length: 9"), std::string::npos);
}

// Whatever the path says, nothing outside the folder is answered: dots, encoded dots, an
// absolute path after the prefix, a link leading out, backslashes.
TEST_F(BundleServerTest, NoPathLeavesTheFolder) {
    BundleServer server(served(), false);
    ASSERT_TRUE(server.Start(0));
    struct Case {
        const char* target;
        const char* status;
    };
    for (const Case& c : {
             // The escapes are %2e for a dot, %2F for a slash and %5C for a backslash. Malformed
             // or escaping paths under the prefix give 400; a target outside the prefix, a
             // directory or a missing file gives 404.
             Case{"/bundles/mirewind/../outside.txt", "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind/Android/../../outside.txt", "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind/%2e%2e/outside.txt", "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind/Android/%2E%2E/%2E%2E/outside.txt",
                  "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind//etc/passwd", "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind/%2Fetc%2Fpasswd", "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind/Android/link", "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind/..%5Coutside.txt", "HTTP/1.1 400 Bad Request"},
             Case{"/bundles/mirewind/./Android/Android", "HTTP/1.1 400 Bad Request"},
             Case{"/etc/passwd", "HTTP/1.1 404 Not Found"},
             Case{"/outside.txt", "HTTP/1.1 404 Not Found"},
             Case{"/bundles/mirewind/Android", "HTTP/1.1 404 Not Found"},
             Case{"/bundles/mirewind/Android/missing", "HTTP/1.1 404 Not Found"},
         }) {
        SCOPED_TRACE(c.target);
        const auto response = FaultServer::RawGet(server.Port(), c.target);
        EXPECT_EQ(StatusLine(response), c.status);
        // The status alone would not show a leaked body, so the text of outside.txt and the usual
        // start of a passwd file are searched for as well.
        EXPECT_EQ(response.find("secret"), std::string::npos);
        EXPECT_EQ(response.find("root:"), std::string::npos);
    }
}

TEST_F(BundleServerTest, AnswersTheHostingInfoFileOnlyWhenAskedTo) {
    BundleServer without(served(), false);
    ASSERT_TRUE(without.Start(0));
    EXPECT_EQ(StatusLine(FaultServer::RawGet(without.Port(), "/bundles/mirewind/vornel.txt")),
              "HTTP/1.1 404 Not Found");

    // The shared folder holds no such file, so the 200 comes from the constructor's flag; the
    // second request shows that the flag leaves normal files served.
    BundleServer with(served(), true);
    ASSERT_TRUE(with.Start(0));
    EXPECT_EQ(StatusLine(FaultServer::RawGet(with.Port(), "/bundles/mirewind/vornel.txt")),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusLine(FaultServer::RawGet(with.Port(), "/bundles/mirewind/Android/Android")),
              "HTTP/1.1 200 OK");
}

TEST_F(BundleServerTest, StartsOnlyOnAFolderAndAFreePort) {
    BundleServer missing(root_ / "nowhere", false);
    EXPECT_FALSE(missing.Start(0));
    BundleServer file(root_ / "outside.txt", false);
    EXPECT_FALSE(file.Start(0));

    BundleServer first(served(), false);
    ASSERT_TRUE(first.Start(0));
    BundleServer second(served(), false);
    // The first server still holds the port, so the second must fail and keep reporting port 0.
    EXPECT_FALSE(second.Start(first.Port()));
    EXPECT_EQ(second.Port(), 0);

    const int port = first.Port();
    first.Stop();
    EXPECT_FALSE(first.Running());
    EXPECT_EQ(FaultServer::RawGet(port, "/bundles/mirewind/Android/Android"), "");
}

}  // namespace
}  // namespace mirewind

namespace mirewind {
namespace {

TEST_F(BundleServerTest, RulesServeFilesFromMemoryAnswerStatusesAndCountRequests) {
    BundleServer::Rules rules;
    rules.files["Android/Android"] = "from memory";
    rules.files["Android/extra"] = "extra";
    // Android/sub is a real directory in the shared folder; the rule's status takes precedence
    // over what the folder would give.
    rules.status["Android/sub"] = 503;
    BundleServer server(served(), true, BundleServer::Limits{}, rules);
    ASSERT_TRUE(server.Start(0));
    const auto get = [&](const std::string& path) {
        return FaultServer::RawGet(server.Port(), "/bundles/mirewind/" + path);
    };
    EXPECT_TRUE(get("Android/Android").ends_with("\r\n\r\nfrom memory"))
        << "a file in memory goes before the folder's";
    EXPECT_TRUE(get("Android/extra").ends_with("\r\n\r\nextra"));
    EXPECT_EQ(StatusLine(get("Android/sub")), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(StatusLine(get("Android/missing")), "HTTP/1.1 404 Not Found");
    // The link is still refused when rules are present.
    EXPECT_EQ(StatusLine(get("Android/link")), "HTTP/1.1 400 Bad Request");
    get("Android/Android");
    EXPECT_EQ(StatusLine(FaultServer::RawGet(server.Port(), "/elsewhere")),
              "HTTP/1.1 404 Not Found");
    // Requests under the prefix are counted by the path after it, others by their full target, and
    // refused or missing ones count too. Android/Android was fetched twice above, hence 2.
    const auto requests = server.Requests();
    EXPECT_EQ(requests.at("Android/Android"), 2);
    EXPECT_EQ(requests.at("Android/sub"), 1);
    EXPECT_EQ(requests.at("Android/missing"), 1);
    EXPECT_EQ(requests.at("Android/link"), 1);
    EXPECT_EQ(requests.at("/elsewhere"), 1);

    // With no folder to share, files and statuses from the rules are enough for the server to
    // start and answer.
    BundleServer memoryOnly({}, false, BundleServer::Limits{}, rules);
    ASSERT_TRUE(memoryOnly.Start(0));
    EXPECT_TRUE(FaultServer::RawGet(memoryOnly.Port(), "/bundles/mirewind/Android/extra")
                    .ends_with("\r\n\r\nextra"));
    EXPECT_EQ(StatusLine(FaultServer::RawGet(memoryOnly.Port(), "/bundles/mirewind/Android/sub")),
              "HTTP/1.1 503 Service Unavailable");
}

TEST_F(BundleServerTest, APausedReplyWaitsForItsReleaseAndAStopEndsIt) {
    BundleServer::Rules rules;
    rules.files["Android/audio"] = "0123456789";
    // The reply stops after 4 body bytes, so "0123" arrives and "456789" waits until the path is
    // released.
    rules.pauseAfter["Android/audio"] = 4;
    {
        BundleServer server(served(), false, BundleServer::Limits{}, rules);
        ASSERT_TRUE(server.Start(0));
        const int fd = SendBundleServerRequest(server.Port(), "/bundles/mirewind/Android/audio");
        ASSERT_GE(fd, 0);
        std::string reply = ReadBundleServerReply(fd, {}, 4);
        ASSERT_TRUE(reply.ends_with("\r\n\r\n0123")) << reply;
        server.Release("Android/audio");
        // The text read so far is handed back in, so the second read continues it; -1 means read
        // until the server closes.
        reply = ReadBundleServerReply(fd, reply, -1);
        ::close(fd);
        EXPECT_TRUE(reply.ends_with("\r\n\r\n0123456789")) << reply;
        EXPECT_EQ(server.Held(), 0);
        // Released, the path is not held again.
        EXPECT_TRUE(FaultServer::RawGet(server.Port(), "/bundles/mirewind/Android/audio")
                        .ends_with("0123456789"));
    }
    // A new server is needed because the release lifted the pause on the first one; the same rules
    // make this one hold again.
    BundleServer server(served(), false, BundleServer::Limits{}, rules);
    ASSERT_TRUE(server.Start(0));
    const int fd = SendBundleServerRequest(server.Port(), "/bundles/mirewind/Android/audio");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(ReadBundleServerReply(fd, {}, 4).ends_with("0123"));
    // A reply held at its pause does not keep the server from stopping.
    server.Stop();
    // This read starts from an empty reply, so it sees only what came after the first four bytes:
    // the rest of the body must not be sent on a stop.
    EXPECT_FALSE(ReadBundleServerReply(fd, {}, -1).ends_with("456789"));
    ::close(fd);
}

}  // namespace
}  // namespace mirewind
