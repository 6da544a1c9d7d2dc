/*
 * Moves the object in one step from a routine that scene data can start directly or through
 * DoTeleport.
 */
#include "encounters/Teleporter.h"

#include <glm/vec3.hpp>

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind {

MW_REGISTER(Teleporter) {
    type.Field("teleportDistance", &Teleporter::teleportDistance)
        .Operation("DoTeleport", &Teleporter::DoTeleport)
        .NamedRoutine("Teleport", &Teleporter::Teleport);
}

void Teleporter::DoTeleport() {
    // This name must match the one registered with NamedRoutine above.
    StartRoutine("Teleport");
}

engine::Routine Teleporter::Teleport() {
    transform().Translate(glm::vec3(0.0f, 0.0f, teleportDistance));
    co_await engine::Wait::frame();
}

}  // namespace mirewind
