#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace mirewind::ads {

// The thread on which the sandbox ad-request network does its work and raises its events, as
// the real network does on a thread of its own. Tasks run one at a time, in the order they are
// due (in the order they were posted when due together).
class AdWorker {
  public:
    using Clock = std::chrono::steady_clock;

    AdWorker();
    // Stops: tasks not yet run are dropped.
    ~AdWorker();
    AdWorker(const AdWorker&) = delete;
    AdWorker& operator=(const AdWorker&) = delete;

    void Post(Clock::duration delay, std::function<void()> task);
    // Blocks until no task is queued or running, tasks posted by tasks included. From the
    // worker itself it returns at once (it would wait for itself).
    void Drain();
    // Drops the tasks not yet run and ends the thread; Post does nothing from then on.
    void Stop();

    // For tests of determinism: workers made while a seed is set sleep a pseudo-random 0 to
    // 5 ms (drawn from that seed) before each task, so that their timing differs between runs
    // that set different seeds. Empty: no sleep.
    static void SetJitterForTests(std::optional<std::uint64_t> seed);

    bool IsWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    std::thread::id ThreadId() const { return thread_.get_id(); }

  private:
    // What the thread works on. The thread holds it too, so that a worker ended by one of its
    // own tasks (the network's last owner let go in a callback) leaves the thread something to
    // finish with: that thread cannot join itself and is let go instead.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        // Keyed by due time, then by order of posting.
        std::multimap<Clock::time_point, std::function<void()>> tasks;
        bool running = false;
        bool stopping = false;
        std::optional<std::uint64_t> jitter;
    };
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace mirewind::ads
