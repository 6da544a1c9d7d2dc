/*
 * Starts real servers on the loopback address and sends them raw requests, comparing status lines
 * and bodies. The fixture lays out a small tree with one file to serve, one file beside the served
 * folder and a link from inside to outside. Since each test has its own tree and lets the system
 * pick the port, tests can run side by side without meeting.
 */
#include <gtest/gtest.h>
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

// Without a line break find gives npos and the whole response comes back, so an empty response
// yields an empty status line.
std::string StatusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// DIR/served is what the server shares; DIR/outside.txt sits next to it, where no request may
// reach.
class BundleServerTest : public ::testing::Test {
  protected:
    BundleServerTest() {
        // The process id separates parallel test runs and the counter separates the fixtures
        // within one run.
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("mirewind-bundle-server-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        // A process id can come round again, so leftovers under the same name are cleared before
        // the tree is made.
        fs::remove_all(root_);
        fs::create_directories(served() / "Android" / "sub");
        std::ofstream(served() / "Android" / "Android", std::ios::binary) << "catalogue";
        std::ofstream(root_ / "outside.txt") << "secret";
        // The link's own path lies inside the served folder and only its target is outside, so
        // checking the text of the path would not catch it.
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
    // Port 0 asks the system for any free port, and Port then reports the one it gave.
    ASSERT_TRUE(server.Start(0));
    EXPECT_GT(server.Port(), 0);
    EXPECT_EQ(server.BaseUrl(),
              "http://127.0.0.1:" + std::to_string(server.Port()) + "/bundles/mirewind");
    const auto response = FaultServer::RawGet(server.Port(), "/bundles/mirewind/Android/Android");
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
    EXPECT_TRUE(response.ends_with("\r\n\r\ncatalogue"));
    // The body "catalogue" is 9 bytes long.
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
    // A path under the prefix that is malformed or leads out gets 400, even "./Android/Android",
    // which would end at a real file. A path without the prefix, a folder and a missing file get
    // 404.
    for (const Case& c : {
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
        // The status alone would not show a leaked body, so the response is also searched for the
        // text of outside.txt and for a string usual in /etc/passwd.
        EXPECT_EQ(response.find("secret"), std::string::npos);
        EXPECT_EQ(response.find("root:"), std::string::npos);
    }
}

TEST_F(BundleServerTest, AnswersTheHostingInfoFileOnlyWhenAskedTo) {
    BundleServer without(served(), false);
    ASSERT_TRUE(without.Start(0));
    EXPECT_EQ(StatusLine(FaultServer::RawGet(without.Port(), "/bundles/mirewind/vornel.txt")),
              "HTTP/1.1 404 Not Found");

    // Turning the info file on adds one answer and leaves the bundles served as before.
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
    // The first server still holds this port, so the second fails to start and goes on reporting
    // port 0.
    EXPECT_FALSE(second.Start(first.Port()));
    EXPECT_EQ(second.Port(), 0);

    // Kept before the stop, so the last request goes to the port that was in use. With nobody
    // listening there, the raw request returns an empty string.
    const int port = first.Port();
    first.Stop();
    EXPECT_FALSE(first.Running());
    EXPECT_EQ(FaultServer::RawGet(port, "/bundles/mirewind/Android/Android"), "");
}

}  // namespace
}  // namespace mirewind
