#pragma once

#include "platform/engine/Component.h"

namespace mirewind::horror {

// The player's torch. It is one of the held items; switching it on asks the item switcher to
// bring it into the hand. Told by the switcher, it shows or hides its model at once (a torch
// has no draw to wait for).
class Flashlight : public engine::Component {
    MW_REFLECTED(Flashlight, engine::Component)
  public:
    // The torch's index in the item switcher's list.
    int itemIndex = 0;

    // Answers whether an item switcher heard the request.
    bool SwitchOn();

    void Select() { Show(true); }
    void Deselect() { Show(false); }
    void LoaderSetItemEnabled() { Show(true); }

  private:
    void Show(bool shown);
};

}  // namespace mirewind::horror
