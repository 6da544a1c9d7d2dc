#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

class TypeInfo;
class World;

// The declared state of every component in a world that shows or declares state, written by
// id into two flat lists (no text, no JSON): one entry per component, its values in a run of
// numbers. Capturing again reuses the lists' room, so a steady frame allocates nothing. The
// values of an entry are its type's base's states first, then its own (TypeInfo::States).
class StateBuffer {
  public:
    struct Entry {
        ObjectId component;
        ObjectId object;
        const TypeInfo* type = nullptr;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        // Active and enabled, on an object active in the world.
        bool active = false;
    };

    // Entries in id order, so two captures of the same world list the same way.
    void Capture(const World& world);

    const std::vector<Entry>& Entries() const { return entries_; }
    const std::vector<float>& Values() const { return values_; }
    const Entry* Find(ObjectId component) const;
    // The value of the named state of that component, if it was written.
    std::optional<float> Value(ObjectId component, std::string_view state) const;

  private:
    std::vector<Entry> entries_;
    std::vector<float> values_;
};

}  // namespace mirewind::engine
