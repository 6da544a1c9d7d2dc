#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace mirewind::engine {

// Objects of one kind in chunks of slots that never move, handed out in address order and
// reused last-freed first, so that things made one after another lie one after another and a
// walk over them in that order reads memory in order. One pool per kind for the process:
// objects outside any runtime (templates) take slots too, and runtimes on other threads, so
// taking and giving back lock. That happens when an object is made or freed, never in a walk.
template <typename T>
class SlotPool {
  public:
    static constexpr size_t kSlots = 256;
    // Each chunk starts on a cache line, so that an object of a line's size takes one line.
    static constexpr size_t kAlign = alignof(T) > 64 ? alignof(T) : 64;

    // Kept for the life of the process: a slot may be given back by the last object to go.
    static SlotPool& Instance() {
        static SlotPool* pool = new SlotPool;
        return *pool;
    }

    template <typename... Args>
    T* Take(Args&&... args) {
        void* slot = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (free_.empty())
                Grow();
            slot = free_.back();
            free_.pop_back();
        }
        try {
            return new (slot) T(std::forward<Args>(args)...);
        } catch (...) {
            Release(slot);
            throw;
        }
    }

    void Give(T* object) {
        object->~T();
        Release(object);
    }

  private:
    SlotPool() = default;

    void Release(void* slot) {
        std::lock_guard lock(mutex_);
        free_.push_back(slot);
    }

    void Grow() {
        auto* chunk =
            static_cast<std::byte*>(::operator new (sizeof(T) * kSlots, std::align_val_t{kAlign}));
        free_.reserve(free_.size() + kSlots);
        for (size_t i = kSlots; i-- > 0;)
            free_.push_back(chunk + i * sizeof(T));
    }

    std::mutex mutex_;
    std::vector<void*> free_;
};

}  // namespace mirewind::engine
