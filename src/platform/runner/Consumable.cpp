/*
 * Registers the icon as the field of Consumable that data sets.
 */
#include "platform/runner/Consumable.h"

#include "platform/engine/Registry.h"

namespace mirewind::runner {

MW_REGISTER(Consumable) {
    type.Field("icon", &Consumable::icon);
}

}  // namespace mirewind::runner
