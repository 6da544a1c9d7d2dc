/*
 * Runs the serve command on a second thread over a temporary folder, reads the address it prints
 * and fetches files from it over HTTP. The two threads share the output buffer, which locks around
 * each access, and an atomic stop flag. The port is known only once the first line is out, so
 * requests must wait for that line, and the exit status may be read only after the join.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/ServeCommand.h"
#include "platform/engine/net/FaultServer.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::test::FaultServer;

// A stream the command writes from its own thread while the test reads it (recursive: the
// base class's put calls overflow).
class SharedStream : public std::stringbuf {
  public:
    // The copy is made while the lock is held, so the caller gets a snapshot that later writes do
    // not touch.
    std::string Text() {
        std::lock_guard lock(mutex_);
        return str();
    }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::overflow(c);
    }

  private:
    std::recursive_mutex mutex_;
};

TEST(ServeCommandTest, PrintsTheBaseAndServesUntilStopped) {
    const fs::path folder =
        fs::temp_directory_path() / ("mirewind-serve-test-" + std::to_string(::getpid()));
    fs::create_directories(folder / "Android");
    std::ofstream(folder / "Android" / "Android") << "catalogue";

    SharedStream outBuffer;
    std::ostream out(&outBuffer);
    std::ostringstream err;
    std::atomic<bool> stop{false};
    // A plain int is enough, as it is read only after join(); -1 would mean that Run never
    // returned.
    int status = -1;
    std::thread serving([&] {
        status =
            ServeCommand({.folder = folder, .port = 0, .hostingInfo = true}).Run(out, err, stop);
    });
    // A bounded wait for the first line.
    std::string line;
    // At most 1000 tries of 5 ms, about five seconds; a line still empty then fails the next
    // check.
    for (int i = 0; i < 1000 && line.empty(); ++i) {
        std::string text = outBuffer.Text();
        if (auto end = text.find('\n'); end != std::string::npos)
            line = text.substr(0, end);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(line.starts_with("http://127.0.0.1:")) << line;
    ASSERT_TRUE(line.ends_with("/bundles/mirewind")) << line;
    const int port = std::stoi(line.substr(17));
    EXPECT_EQ(FaultServer::RawGet(port, "/bundles/mirewind/vornel.txt").substr(0, 15),
              "HTTP/1.1 200 OK");
    EXPECT_TRUE(
        FaultServer::RawGet(port, "/bundles/mirewind/Android/Android").ends_with("catalogue"));
    stop = true;
    serving.join();
    EXPECT_EQ(status, 0);
    // Once the command has returned, nothing answers on the port and the reply is empty.
    EXPECT_EQ(FaultServer::RawGet(port, "/bundles/mirewind/vornel.txt"), "");
    fs::remove_all(folder);
}

TEST(ServeCommandTest, AFolderThatIsNotThereIsAnError) {
    std::ostringstream out, err;
    std::atomic<bool> stop{true};
    EXPECT_EQ(ServeCommand({.folder = "/nonexistent/mirewind"}).Run(out, err, stop), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("cannot serve"), std::string::npos);
}

}  // namespace
}  // namespace mirewind
