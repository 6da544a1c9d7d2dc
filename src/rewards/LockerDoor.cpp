#include "rewards/LockerDoor.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionRunner.h"

namespace mirewind {

MW_REGISTER(LockerDoor) {
    // What a view shows of it and may read.
    type.Shows("locker", "box");
    type.Field("assetList", &LockerDoor::assetList).Operation("DoOpen", &LockerDoor::DoOpen);
}

void LockerDoor::DoOpen() {
    if (assetList)
        runtime().Service<framework::ActionRunner>().RunAsset(assetList.get(), &gameObject());
}

}  // namespace mirewind
