/*
 * Resolves numbers to scene objects through a map that serves as a cache over the world: entries
 * come from registration or from a scan on a miss, and dead ones are dropped when met.
 */
#include "platform/framework/ConstantIds.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ConstantId.h"

namespace mirewind::framework {

engine::GameObject* ConstantIds::Find(int id) {
    if (id == 0)
        return nullptr;
    auto it = objects_.find(id);
    if (it != objects_.end()) {
        if (engine::GameObject* object = it->second.Get())
            return object;
        // The entry's object is gone; the scan below may still find a live one with this ID.
        objects_.erase(it);
    }
    for (ConstantId* c : runtime_.GetWorld().FindComponents<ConstantId>(true)) {
        if (c->id == id) {
            objects_[id] = engine::Ref<engine::GameObject>(&c->gameObject());
            return &c->gameObject();
        }
    }
    return nullptr;
}

void ConstantIds::Register(int id, engine::GameObject& object) {
    if (id == 0)
        return;
    auto& slot = objects_[id];
    engine::GameObject* holder = slot.Get();
    if (holder && holder != &object) {
        engine::Log::Warning("constant ID {} of {} is already held by {}; it stays with {}", id,
                             object.Path(), holder->Path(), holder->Path());
        return;
    }
    slot = engine::Ref<engine::GameObject>(&object);
}

void ConstantIds::Unregister(int id, const engine::GameObject& object) {
    auto it = objects_.find(id);
    // An object that Register turned away must not remove the holder's entry when it is destroyed.
    if (it != objects_.end() && (!it->second || it->second.Get() == &object))
        objects_.erase(it);
}

}  // namespace mirewind::framework
