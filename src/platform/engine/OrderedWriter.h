#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mirewind::engine {

// Runs jobs one after another, in the order they were queued, on a thread of its own that the
// first queued job starts, so that a frame which asks for a durable write does not wait for
// the disk. The thread runs under the idle scheduling policy: on a processor it shares with
// the frame it never takes it from the frame. The end waits for every queued job. Queued and
// waited for from one thread; a job must touch nothing that thread uses without waiting.
class OrderedWriter {
  public:
    OrderedWriter() = default;
    ~OrderedWriter();
    OrderedWriter(const OrderedWriter&) = delete;
    OrderedWriter& operator=(const OrderedWriter&) = delete;

    // Queues `job`; where no thread can be started, runs it at once and answers false.
    bool Queue(std::function<void()> job);
    // Returns once every queued job has ended.
    void Wait() const;

  private:
    void Run();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Guarded by mutex_.
    std::deque<std::function<void()>> queue_;
    bool running_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace mirewind::engine
