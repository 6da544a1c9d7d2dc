#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace mirewind::engine {
namespace {

// The ad network logs from a thread of its own while the game's tests and tools put captures
// up and take them down on the main thread.
TEST(LogTest, ThreadedCapturesComeAndGoWhileAnotherThreadLogs) {
    LogCapture outer;
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        while (!done) {
            Log::Info("from the ad thread");
            ++written;
        }
    });
    for (int i = 0; i < 200; ++i) {
        LogCapture inner;
        Log::SetConsoleEnabled(i % 2 == 0);
    }
    while (written < 10)
        std::this_thread::yield();
    done = true;
    writer.join();
    Log::SetConsoleEnabled(true);
    EXPECT_TRUE(outer.Contains(LogLevel::Info, "from the ad thread"));
}

}  // namespace
}  // namespace mirewind::engine
