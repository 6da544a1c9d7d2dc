/*
 * This list step looks up, by name, the object the touch kit makes, records it in the step's field
 * and has the world destroy it. Finding none is not an error.
 */
#include "flow/ActionDeleteInputManager.h"

#include "flow/DeleteInputManager.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

MW_REGISTER(ActionDeleteInputManager) {
    type.Field("inputManager", &ActionDeleteInputManager::inputManager)
        .Step(framework::Action::kCustomCategory, "Action: DeleteInputManager",
              "Removes the InputManager object that the touch controls create by themselves.");
}

float ActionDeleteInputManager::Run() {
    engine::World& world = runtime().GetWorld();
    engine::GameObject* found = world.Find(DeleteInputManager::kInputManagerName);
    // Assigned even when nothing was found, which clears a reference left by an earlier run.
    inputManager = engine::Ref<engine::GameObject>(found);
    if (found)
        world.Destroy(*found);
    return 0.0f;
}

}  // namespace mirewind
