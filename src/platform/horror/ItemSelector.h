#pragma once

namespace mirewind::horror {

// Whoever decides which item the first-person player holds. The kit's own pieces (the
// flashlight, the interaction manager, the inventory, the save loader) reach it only through
// ItemSelection, so the kit never needs to know the game's switcher.
class ItemSelector {
  public:
    virtual ~ItemSelector() = default;

    // Brings item `id` out, or puts everything away for -1.
    virtual void selectItem(int id) = 0;
    // Restores item `id` as held after a saved game is loaded: no draw, the item is simply out.
    virtual void SetItemSwitcher(int id) = 0;
};

}  // namespace mirewind::horror
