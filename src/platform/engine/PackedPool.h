#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace mirewind::engine {

class Transform;

// The per-frame state of every component of one packed type (PackedComponent), in chunks of
// slots that never move, handed out in address order and reused last-freed first: the states
// of components made one after another lie side by side, and a pass walks them without
// reading the components. Beside the states each chunk keeps, slot for slot, the transform of
// the component's object, which a hook that moves its object reaches from the state's address
// alone (the chunk is aligned to its own size). One pool per type for the process, as with
// SlotPool: taking and giving back lock, and happen when a component is made or freed.
template <typename State>
class PackedPool {
  public:
    static constexpr size_t kSlots = 256;

    static PackedPool& Instance() {
        static PackedPool* pool = new PackedPool;
        return *pool;
    }

    // A default state, its transform not yet known.
    State* Take() {
        State* slot = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (free_.empty())
                Grow();
            slot = free_.back();
            free_.pop_back();
        }
        TransformOf(slot) = nullptr;
        try {
            return new (slot) State();
        } catch (...) {
            Release(slot);
            throw;
        }
    }

    void Give(State* state) {
        state->~State();
        Release(state);
    }

    static Transform*& TransformOf(State* state) {
        auto address = reinterpret_cast<std::uintptr_t>(state);
        auto* chunk = reinterpret_cast<Chunk*>(address & ~(kChunkAlign - 1));
        const auto index =
            static_cast<size_t>(address - reinterpret_cast<std::uintptr_t>(chunk)) / sizeof(State);
        return chunk->transforms[index];
    }

  private:
    struct Chunk {
        alignas(State) std::byte states[sizeof(State) * kSlots];
        Transform* transforms[kSlots];
    };
    static constexpr size_t kChunkAlign = std::bit_ceil(sizeof(Chunk));

    PackedPool() = default;

    void Release(State* slot) {
        std::lock_guard lock(mutex_);
        free_.push_back(slot);
    }

    void Grow() {
        auto* chunk = new (::operator new (sizeof(Chunk), std::align_val_t{kChunkAlign})) Chunk;
        free_.reserve(free_.size() + kSlots);
        for (size_t i = kSlots; i-- > 0;)
            free_.push_back(reinterpret_cast<State*>(chunk->states + i * sizeof(State)));
    }

    std::mutex mutex_;
    std::vector<State*> free_;
};

}  // namespace mirewind::engine
