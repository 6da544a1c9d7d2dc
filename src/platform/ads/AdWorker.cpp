#include "platform/ads/AdWorker.h"

#include <utility>

namespace mirewind::ads {

AdWorker::AdWorker() : shared_(std::make_shared<Shared>()), thread_([s = shared_] { Run(s); }) {}

AdWorker::~AdWorker() {
    Stop();
    if (thread_.joinable())
        thread_.detach();
}

void AdWorker::Post(Clock::duration delay, std::function<void()> task) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping)
            return;
        shared_->tasks.emplace(Clock::now() + delay, std::move(task));
    }
    shared_->wake.notify_one();
}

void AdWorker::Drain() {
    if (IsWorkerThread())
        return;
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(lock, [this] {
        return shared_->stopping || (shared_->tasks.empty() && !shared_->running);
    });
}

void AdWorker::Stop() {
    std::multimap<Clock::time_point, std::function<void()>> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping && !thread_.joinable())
            return;
        shared_->stopping = true;
        dropped.swap(shared_->tasks);
    }
    shared_->wake.notify_all();
    shared_->idle.notify_all();
    if (thread_.joinable() && !IsWorkerThread())
        thread_.join();
}

void AdWorker::Run(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    while (!s.stopping) {
        if (s.tasks.empty()) {
            s.idle.notify_all();
            s.wake.wait(lock);
            continue;
        }
        auto first = s.tasks.begin();
        if (first->first > Clock::now()) {
            s.wake.wait_until(lock, first->first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        s.tasks.erase(first);
        s.running = true;
        lock.unlock();
        task();
        // The task may have ended its worker; what it captured goes before the lock is taken.
        task = nullptr;
        lock.lock();
        s.running = false;
    }
    s.idle.notify_all();
}

}  // namespace mirewind::ads
