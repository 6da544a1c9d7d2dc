/*
 * Turns an interaction's wish for an item, or for free hands, into a single ItemSelection request.
 * The answer is dropped, so callers do not learn whether a selector heard it.
 */
#include "platform/horror/InteractionManager.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/horror/ItemSelection.h"

namespace mirewind::horror {

MW_REGISTER(InteractionManager) {
    type.Operation("TakeItem", &InteractionManager::TakeItem)
        .Operation("FreeHands", &InteractionManager::FreeHands);
}

void InteractionManager::TakeItem(int id) {
    runtime().Service<ItemSelection>().Select(id);
}

}  // namespace mirewind::horror
