#include "rewards/Door.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(Door) {
    // What a view shows of it and may read.
    type.Shows("door", "box").State("opened", &Door::bOpened);
    type.Field("bOpened", &Door::bOpened);
}

}  // namespace mirewind
