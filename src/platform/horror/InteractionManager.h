#pragma once

#include "platform/engine/Component.h"

namespace mirewind::horror {

// What the player reaches for when interacting with the scene. An interaction that needs the
// hands free or a particular item asks the item switcher for it (-1: hands free).
class InteractionManager : public engine::Component {
    MW_REFLECTED(InteractionManager, engine::Component)
  public:
    void TakeItem(int id);
    void FreeHands() { TakeItem(-1); }
};

}  // namespace mirewind::horror
