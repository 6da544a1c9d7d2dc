#pragma once

#include <cstdint>
#include <string>

namespace mirewind::engine {

// Names an object or a component for as long as its runtime lives: a slot index and the
// generation the slot had when the id was given. A slot is given again only with a new
// generation, so an id, once its target is gone, never names anything else. Generation 0 is
// no id at all (a template, or an object not yet in a world).
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    bool Valid() const { return generation != 0; }
    explicit operator bool() const { return Valid(); }
    // One number for hashing and for flat buffers: the generation in the high half.
    std::uint64_t Packed() const { return (std::uint64_t{generation} << 32) | index; }
    static ObjectId FromPacked(std::uint64_t packed) {
        return {static_cast<std::uint32_t>(packed), static_cast<std::uint32_t>(packed >> 32)};
    }
    // "index.generation", or "none".
    std::string ToString() const {
        return Valid() ? std::to_string(index) + "." + std::to_string(generation) : "none";
    }
    friend bool operator==(ObjectId a, ObjectId b) = default;
};

}  // namespace mirewind::engine
