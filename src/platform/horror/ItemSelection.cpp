/*
 * Passes item requests to the registered selector and answers whether there was one.
 */
#include "platform/horror/ItemSelection.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/horror/ItemSelector.h"

namespace mirewind::horror {

// Only the selector currently held can clear the pointer, so one that leaves after being replaced
// does not cut off its successor.
void ItemSelection::Unregister(const ItemSelector& selector) {
    if (selector_ == &selector)
        selector_ = nullptr;
}

bool ItemSelection::Select(int id) {
    if (!selector_) {
        engine::Log::Warning("no item switcher to select item {}", id);
        return false;
    }
    selector_->selectItem(id);
    // True means the request was passed on, not that the item is in hand.
    return true;
}

bool ItemSelection::Restore(int id) {
    if (!selector_) {
        engine::Log::Warning("no item switcher to restore item {}", id);
        return false;
    }
    selector_->SetItemSwitcher(id);
    return true;
}

}  // namespace mirewind::horror
