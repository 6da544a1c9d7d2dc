/*
 * Flattens the state of a world's components into entries and a shared run of floats, then looks
 * single values up again by component id and state name. Capture and Value both walk a type's
 * chain through BaseFirst, and that common order is all that ties a number to its name. Find's
 * binary search relies on Capture having added the entries in id order.
 */
#include "platform/engine/StateBuffer.h"

#include <algorithm>

#include "platform/engine/World.h"

namespace mirewind::engine {

namespace {
// Calls `visit` with each type of the chain, the farthest base first, without gathering them.
template <typename Visit>
void BaseFirst(const TypeInfo* type, Visit& visit) {
    if (!type)
        return;
    BaseFirst(type->Base(), visit);
    visit(*type);
}

}  // namespace

void StateBuffer::Capture(const World& world) {
    entries_.clear();
    values_.clear();
    world.ForEachComponentById([&](const Component& c) {
        const TypeInfo& type = c.Type();
        if (!type.InView())
            return;
        Entry entry;
        entry.component = c.Id();
        entry.object = c.gameObject().Id();
        entry.type = &type;
        // The run starts where the list now ends: with 5 values stored, a type with 2 base states
        // and 1 of its own gets first 5 and count 3.
        entry.first = static_cast<std::uint32_t>(values_.size());
        entry.active = c.IsActiveAndEnabled();
        auto write = [&](const TypeInfo& t) {
            for (const StateInfo& state : t.States())
                values_.push_back(state.read(c));
        };
        BaseFirst(&type, write);
        entry.count = static_cast<std::uint32_t>(values_.size()) - entry.first;
        entries_.push_back(entry);
    });
}

const StateBuffer::Entry* StateBuffer::Find(ObjectId component) const {
    auto it =
        std::lower_bound(entries_.begin(), entries_.end(), component,
                         [](const Entry& e, ObjectId id) { return e.component.index < id.index; });
    // For an absent component lower_bound stops at the next higher index or at the end, so the id
    // itself is still compared.
    return it != entries_.end() && it->component == component ? &*it : nullptr;
}

std::optional<float> StateBuffer::Value(ObjectId component, std::string_view state) const {
    const Entry* entry = Find(component);
    if (!entry)
        return std::nullopt;
    std::optional<float> found;
    std::uint32_t at = entry->first;
    auto look = [&](const TypeInfo& t) {
        for (const StateInfo& s : t.States()) {
            if (s.name == state)
                found = values_[at];
            // Advances for every state, matching or not, to stay in step with Capture. The walk
            // does not stop at a match, so when a base and a derived type share a state name, the
            // derived one's value is returned.
            ++at;
        }
    };
    BaseFirst(entry->type, look);
    return found;
}

}  // namespace mirewind::engine
