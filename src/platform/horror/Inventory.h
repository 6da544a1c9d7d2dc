#pragma once

#include "platform/engine/Component.h"

namespace mirewind::horror {

// The items the player carries. Using one from the inventory puts it in the player's hand.
class Inventory : public engine::Component {
    MW_REFLECTED(Inventory, engine::Component)
  public:
    void UseItem(int id);
};

}  // namespace mirewind::horror
