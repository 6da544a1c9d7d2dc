#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Sits on the folder that keeps an encounter's zombies as its direct children, and kills
// them all at once.
class RemoveZombies : public engine::Component {
    MW_REFLECTED(RemoveZombies, engine::Component)
  public:
    // Zombies already dying are left to finish: killing them again would count them twice.
    void RemoveAll();
};

}  // namespace mirewind
