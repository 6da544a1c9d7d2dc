#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

class Component;
class GameObject;

// The ids of one world's objects and components, one table for both so that an id names one
// thing of either kind. Finding by id is an index and a generation compare; per-type storage
// can later keep its own arrays by the same index.
class IdTable {
  public:
    ObjectId Add(GameObject& object) { return Take(&object, nullptr); }
    ObjectId Add(Component& component) { return Take(nullptr, &component); }
    // The id stops naming its target, for good.
    void Remove(ObjectId id);

    GameObject* Object(ObjectId id) const {
        const Slot* slot = Find(id);
        return slot ? slot->object : nullptr;
    }
    Component* ComponentOf(ObjectId id) const {
        const Slot* slot = Find(id);
        return slot ? slot->component : nullptr;
    }
    template <typename Visit>
    void ForEachComponent(Visit& visit) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].live && slots_[i].component)
                visit(*slots_[i].component);
    }
    // How many ids name something now.
    size_t LiveCount() const { return live_; }
    // Rises with every id given or taken back: while it stands, the same things are in the
    // table.
    std::uint64_t Revision() const { return revision_; }

  private:
    struct Slot {
        std::uint32_t generation = 0;
        bool live = false;
        GameObject* object = nullptr;
        Component* component = nullptr;
    };

    ObjectId Take(GameObject* object, Component* component);
    const Slot* Find(ObjectId id) const {
        if (!id.Valid() || id.index >= slots_.size())
            return nullptr;
        const Slot& slot = slots_[id.index];
        return slot.live && slot.generation == id.generation ? &slot : nullptr;
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    size_t live_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace mirewind::engine
