/*
 * Hands the saved item number to the ItemSelection service when asked, and answers false without
 * reaching for that service when the number is -1.
 */
#include "platform/horror/SaveLoader.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/horror/ItemSelection.h"

namespace mirewind::horror {

MW_REGISTER(SaveLoader) {
    type.Field("heldItem", &SaveLoader::heldItem)
        .Operation("RestoreHeldItem", &SaveLoader::RestoreHeldItem);
}

bool SaveLoader::RestoreHeldItem() {
    if (heldItem == -1)
        return false;
    return runtime().Service<ItemSelection>().Restore(heldItem);
}

}  // namespace mirewind::horror
