/*
 * Calls Death() on each direct child that still exists, has an EnemyHealth and is not yet dead, so
 * each of these kills is reported like any other.
 */
#include "encounters/RemoveZombies.h"

#include <memory>
#include <vector>

#include "encounters/EnemyHealth.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(RemoveZombies) {
    type.Operation("RemoveAll", &RemoveZombies::RemoveAll);
}

void RemoveZombies::RemoveAll() {
    // A copy: a death may move or remove children while the sweep goes on.
    const std::vector<std::shared_ptr<engine::GameObject>> children = gameObject().Children();
    for (const auto& child : children) {
        // The copied shared pointer keeps the object in memory, so it can still be asked this
        // after an earlier death destroyed it.
        if (child->IsDestroyed())
            continue;
        EnemyHealth* health = child->GetComponent<EnemyHealth>();
        if (!health) {
            engine::Log::Warning("{} {}: {} has no EnemyHealth to kill", Type().Name(),
                                 gameObject().Path(), child->Name());
            continue;
        }
        if (!health->IsDead())
            health->Death();
    }
}

}  // namespace mirewind
