#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace mirewind {

// Jumps its object forward along its own facing when scene data asks.
class Teleporter : public engine::Component {
    MW_REFLECTED(Teleporter, engine::Component)
  public:
    float teleportDistance = 5.0f;

    void DoTeleport();
    engine::Routine Teleport();
};

}  // namespace mirewind
