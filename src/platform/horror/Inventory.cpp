/*
 * Hands the id of a used item straight to ItemSelection; no list of items is kept or consulted
 * here.
 */
#include "platform/horror/Inventory.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/horror/ItemSelection.h"

namespace mirewind::horror {

MW_REGISTER(Inventory) {
    type.Operation("UseItem", &Inventory::UseItem);
}

void Inventory::UseItem(int id) {
    runtime().Service<ItemSelection>().Select(id);
}

}  // namespace mirewind::horror
