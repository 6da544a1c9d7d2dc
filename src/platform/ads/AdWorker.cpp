/*
 * Runs posted tasks one by one on a thread that sleeps until the earliest due time. Post, Drain
 * and Stop reach that thread through the Shared block, under its mutex: wake says that the queue
 * or the stop flag changed, idle says that Drain should look again. The thread holds Shared too,
 * so Run can finish its loop after the AdWorker itself is gone.
 */
#include "platform/ads/AdWorker.h"

#include <atomic>
#include <random>
#include <utility>

namespace mirewind::ads {

namespace {

constexpr std::uint64_t kNoJitter = 0;
// The seed plus one; kNoJitter while none is set.
std::atomic<std::uint64_t> gJitter{kNoJitter};

}  // namespace

void AdWorker::SetJitterForTests(std::optional<std::uint64_t> seed) {
    // Seed 0 is stored as 1, which keeps it apart from kNoJitter.
    gJitter = seed ? *seed + 1 : kNoJitter;
}

AdWorker::AdWorker() : shared_(std::make_shared<Shared>()) {
    if (const std::uint64_t jitter = gJitter; jitter != kNoJitter)
        shared_->jitter = jitter - 1;
    thread_ = std::thread([s = shared_] { Run(s); });
}

AdWorker::~AdWorker() {
    Stop();
    // Still joinable here only when one of the worker's own tasks is destroying it; destroying a
    // joinable std::thread would end the program.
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
    // Lives outside the locked block, so that whatever the dropped tasks captured is destroyed
    // after the mutex is free.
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
    std::optional<std::mt19937_64> jitter;
    if (s.jitter)
        jitter.emplace(*s.jitter);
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
        // Unlocked so that the task can post more; running stays true, so Drain keeps waiting
        // although the queue may be empty.
        lock.unlock();
        if (jitter)
            std::this_thread::sleep_for(std::chrono::microseconds((*jitter)() % 5001));
        task();
        // The task may have ended its worker; what it captured goes before the lock is taken.
        task = nullptr;
        lock.lock();
        s.running = false;
    }
    s.idle.notify_all();
}

}  // namespace mirewind::ads
