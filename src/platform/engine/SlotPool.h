#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace mirewind::engine {

// Objects of one kind in chunks of slots that never move, handed out in address order and
// reused last freed first: things made one after another lie side by side, and a walk over them
// in that order reads memory in order. Beside the objects each chunk keeps, slot for slot, a
// `Side` value that the object's own code does not read in a walk (a packed state's transform,
// a transform's object), found from the object's address alone: the chunk is aligned to its
// own size, and its objects start on a cache line, so an object of a line's size takes one.
// One pool per kind for the process: objects outside any runtime (templates) take slots too,
// and runtimes on other threads, so taking and giving back lock. That happens when an object
// is made or freed, never in a walk.
template <typename T, typename Side>
class SlotPool {
  public:
    static constexpr size_t kSlots = 256;

    // Kept for the life of the process: a slot may be given back by the last object to go.
    static SlotPool& Instance() {
        static SlotPool* pool = new SlotPool;
        return *pool;
    }

    // A new object, its side value-initialised.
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
        SideOf(static_cast<T*>(slot)) = Side{};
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

    static Side& SideOf(const T* object) {
        const auto address = reinterpret_cast<std::uintptr_t>(object);
        auto* chunk = reinterpret_cast<Chunk*>(address & ~(kChunkAlign - 1));
        const auto index =
            static_cast<size_t>(address - reinterpret_cast<std::uintptr_t>(chunk->slots)) /
            sizeof(T);
        return chunk->sides[index];
    }

  private:
    struct Chunk {
        alignas(alignof(T) > 64 ? alignof(T) : 64) std::byte slots[sizeof(T) * kSlots];
        Side sides[kSlots];
    };
    static constexpr size_t kChunkAlign = std::bit_ceil(sizeof(Chunk));

    SlotPool() = default;

    void Release(void* slot) {
        std::lock_guard lock(mutex_);
        free_.push_back(slot);
    }

    void Grow() {
        auto* chunk = new (::operator new (sizeof(Chunk), std::align_val_t{kChunkAlign})) Chunk;
        free_.reserve(free_.size() + kSlots);
        for (size_t i = kSlots; i-- > 0;)
            free_.push_back(chunk->slots + i * sizeof(T));
    }

    std::mutex mutex_;
    std::vector<void*> free_;
};

}  // namespace mirewind::engine
