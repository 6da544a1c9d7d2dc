#pragma once

#include "platform/engine/Component.h"

namespace mirewind {

// Applies the speed and stamina levels that the treasure lottery hands out to the player, each
// time the view is switched between first and third person.
class PerkManager : public engine::Component {
    MW_REFLECTED(PerkManager, engine::Component)
  public:
    void OnSwitchPlayerToThird();
    void OnSwitchPlayerToFirst();
};

}  // namespace mirewind
