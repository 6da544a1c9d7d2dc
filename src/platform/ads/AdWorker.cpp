/*
 * Runs posted tasks on one thread, taking them from a map sorted by due time. The queue and both
 * flags are guarded by one mutex; wake_ tells the loop of new work or a stop, and idle_ tells
 * Drain that nothing is left.
 */
#include "platform/ads/AdWorker.h"

#include <utility>

namespace mirewind::ads {

AdWorker::AdWorker() : thread_([this] { Run(); }) {}

AdWorker::~AdWorker() {
    Stop();
}

void AdWorker::Post(Clock::duration delay, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        tasks_.emplace(Clock::now() + delay, std::move(task));
    }
    wake_.notify_one();
}

void AdWorker::Drain() {
    if (IsWorkerThread())
        return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (tasks_.empty() && !running_); });
}

void AdWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable())
            return;
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    // A task that calls Stop cannot join its own thread; the thread stays joinable, so a later
    // Stop from another thread joins it.
    if (thread_.joinable() && !IsWorkerThread())
        thread_.join();
}

void AdWorker::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            idle_.notify_all();
            wake_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        if (first->first > Clock::now()) {
            // A task posted meanwhile also ends this wait, and the loop then picks the earliest
            // one again.
            wake_.wait_until(lock, first->first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        tasks_.erase(first);
        running_ = true;
        // The lock is released so the task itself can Post; running_ keeps Drain waiting even
        // though the queue may look empty.
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
    }
    idle_.notify_all();
}

}  // namespace mirewind::ads
