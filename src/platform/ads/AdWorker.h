#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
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

    bool IsWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    std::thread::id ThreadId() const { return thread_.get_id(); }

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // Keyed by due time, then by order of posting.
    std::multimap<Clock::time_point, std::function<void()>> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace mirewind::ads
