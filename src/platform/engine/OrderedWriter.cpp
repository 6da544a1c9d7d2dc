/*
 * Hands jobs from the queueing thread to one worker through a deque, with a single mutex and
 * condition variable signalling both new work and finished work. The worker holds the mutex except
 * while it sleeps or runs a job.
 */
#include "platform/engine/OrderedWriter.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <utility>

namespace mirewind::engine {

OrderedWriter::~OrderedWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool OrderedWriter::Queue(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&OrderedWriter::Run, this);
        } catch (const std::system_error&) {
            // No thread means nothing is queued ahead, so running the job here keeps the order.
            lock.unlock();
            job();
            return false;
        }
    }
    queue_.push_back(std::move(job));
    lock.unlock();
    changed_.notify_all();
    return true;
}

void OrderedWriter::Wait() const {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: Run takes a job out before running it.
    changed_.wait(lock, [this] { return queue_.empty() && !running_; });
}

void OrderedWriter::Run() {
    // Where the policy is refused, the thread runs as any thread.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        // Tests the queue, not ending_, so jobs still queued at destruction run before the thread
        // returns.
        if (queue_.empty())
            return;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace mirewind::engine
