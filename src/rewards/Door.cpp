/*
 * Registers the door marker and exposes its opened flag.
 */
#include "rewards/Door.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(Door) {
    type.Field("bOpened", &Door::bOpened);
}

}  // namespace mirewind
