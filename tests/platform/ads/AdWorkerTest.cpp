#include "platform/ads/AdWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace mirewind::ads {
namespace {

// A task that drops the last owner of its worker (a network released by its own callback)
// ends the worker on the worker's thread, which cannot join itself.
TEST(AdWorkerTest, ThreadedAWorkerDestroyedByItsOwnTaskEndsQuietly) {
    std::mutex mutex;
    std::shared_ptr<AdWorker> worker = std::make_shared<AdWorker>();
    std::atomic<bool> destroyed{false};
    {
        std::lock_guard lock(mutex);
        worker->Post({}, [&mutex, &worker, &destroyed] {
            std::shared_ptr<AdWorker> last;
            {
                std::lock_guard held(mutex);
                last = std::move(worker);
            }
            last.reset();
            destroyed = true;
        });
    }
    while (!destroyed)
        std::this_thread::yield();
    std::lock_guard lock(mutex);
    EXPECT_EQ(worker, nullptr);
}

TEST(AdWorkerTest, ThreadedTasksRunInTheOrderTheyAreDue) {
    AdWorker worker;
    std::mutex mutex;
    std::string order;
    auto add = [&](char c) {
        return [&, c] {
            std::lock_guard lock(mutex);
            order += c;
        };
    };
    worker.Post(std::chrono::milliseconds(20), add('c'));
    worker.Post({}, add('a'));
    worker.Post({}, add('b'));
    worker.Drain();
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, "abc");
}

}  // namespace
}  // namespace mirewind::ads
