#include "platform/engine/IdTable.h"

#include <limits>

namespace mirewind::engine {

ObjectId IdTable::Take(GameObject* object, Component* component) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& slot = slots_[index];
    ++slot.generation;
    slot.live = true;
    slot.object = object;
    slot.component = component;
    ++live_;
    ++revision_;
    return {index, slot.generation};
}

void IdTable::Remove(ObjectId id) {
    if (!Find(id))
        return;
    Slot& slot = slots_[id.index];
    slot.live = false;
    slot.object = nullptr;
    slot.component = nullptr;
    --live_;
    ++revision_;
    // A slot whose generation would wrap is retired, so that no later id equals an earlier one.
    if (slot.generation != std::numeric_limits<std::uint32_t>::max())
        free_.push_back(id.index);
}

}  // namespace mirewind::engine
