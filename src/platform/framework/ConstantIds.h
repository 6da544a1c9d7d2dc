#pragma once

#include <map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

// The objects of the run by constant ID (a runtime service). Objects carrying a ConstantId
// register when they come into the world and leave when destroyed; an object whose
// ConstantId has not come into the world yet (an inactive one) is still found.
class ConstantIds {
  public:
    explicit ConstantIds(engine::Runtime& runtime) : runtime_(runtime) {}
    ConstantIds(const ConstantIds&) = delete;
    ConstantIds& operator=(const ConstantIds&) = delete;

    // nullptr for 0 or an ID no live object has.
    engine::GameObject* Find(int id);
    // An ID already held by another live object stays with it; a warning names both.
    void Register(int id, engine::GameObject& object);
    void Unregister(int id, const engine::GameObject& object);

  private:
    engine::Runtime& runtime_;
    std::map<int, engine::Ref<engine::GameObject>> objects_;
};

}  // namespace mirewind::framework
