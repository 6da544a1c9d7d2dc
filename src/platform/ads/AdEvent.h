#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace mirewind::ads {

// An event of the ad-request network. Listeners are keyed by their owner, so a component that
// starts listening again is not called twice. The network raises its events on a thread of its
// own; once StopListening has returned the listener is never called again, so an owner may go
// away right after it. Listeners may start and stop listening from inside a listener.
template <typename... Args>
class AdEvent {
  public:
    using Listener = std::function<void(Args...)>;

    // Replaces the listener `owner` had, if any.
    void Listen(const void* owner, Listener listener) {
        std::lock_guard lock(listMutex_);
        for (auto& entry : listeners_) {
            if (entry.first == owner) {
                entry.second = std::move(listener);
                return;
            }
        }
        listeners_.emplace_back(owner, std::move(listener));
    }

    // Waits for a listener that is being called on another thread to return.
    void StopListening(const void* owner) {
        std::lock_guard raising(raiseMutex_);
        std::lock_guard lock(listMutex_);
        std::erase_if(listeners_, [owner](const auto& entry) { return entry.first == owner; });
    }

    bool IsListening(const void* owner) const {
        std::lock_guard lock(listMutex_);
        for (const auto& entry : listeners_)
            if (entry.first == owner)
                return true;
        return false;
    }

    size_t ListenerCount() const {
        std::lock_guard lock(listMutex_);
        return listeners_.size();
    }

    // Calls the listeners in the order they started listening; one that stops listening while
    // the event is raised is skipped from then on.
    void Raise(Args... args) {
        std::lock_guard raising(raiseMutex_);
        std::vector<const void*> owners;
        {
            std::lock_guard lock(listMutex_);
            for (const auto& entry : listeners_)
                owners.push_back(entry.first);
        }
        for (const void* owner : owners) {
            Listener listener;
            {
                std::lock_guard lock(listMutex_);
                for (const auto& entry : listeners_)
                    if (entry.first == owner)
                        listener = entry.second;
            }
            if (listener)
                listener(args...);
        }
    }

  private:
    mutable std::recursive_mutex raiseMutex_;
    mutable std::mutex listMutex_;
    std::vector<std::pair<const void*, Listener>> listeners_;
};

}  // namespace mirewind::ads
