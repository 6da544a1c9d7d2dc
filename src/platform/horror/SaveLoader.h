#pragma once

#include "platform/engine/Component.h"

namespace mirewind::horror {

// Restores the first-person player after a saved game is loaded. The held item comes back as
// it was, out and ready, without drawing it again.
class SaveLoader : public engine::Component {
    MW_REFLECTED(SaveLoader, engine::Component)
  public:
    // The item that was in hand when the game was saved; -1: none.
    int heldItem = -1;

    // Answers whether the held item was handed to an item switcher; with no item held there
    // is nothing to restore.
    bool RestoreHeldItem();
};

}  // namespace mirewind::horror
