/*
 * Looks the object up once, when first enabled; one created after that stays in the world.
 */
#include "flow/DeleteInputManager.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

MW_REGISTER(DeleteInputManager) {}

void DeleteInputManager::OnFirstEnabled() {
    engine::World& world = runtime().GetWorld();
    if (engine::GameObject* inputManager = world.Find(kInputManagerName))
        world.DestroyImmediate(*inputManager);
}

}  // namespace mirewind
