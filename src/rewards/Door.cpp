#include "rewards/Door.h"

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(Door) {
    // What a view shows of it and may read.
    type.Shows("door", "box").State("opened", &Door::Opened).TellsState();
    type.Field("bOpened", &Door::Opened, &Door::SetOpened);
}

void Door::SetOpened(bool value) {
    if (value == bOpened_)
        return;
    bOpened_ = value;
    engine::StateClock::Tick(Id());
}

}  // namespace mirewind
