/*
 * Runs the locker's action list with the locker's own object; when no list is set, opening it does
 * nothing.
 */
#include "rewards/LockerDoor.h"

#include "platform/engine/Registry.h"
#include "platform/framework/ActionRunner.h"

namespace mirewind {

MW_REGISTER(LockerDoor) {
    type.Field("assetList", &LockerDoor::assetList).Operation("DoOpen", &LockerDoor::DoOpen);
}

void LockerDoor::DoOpen() {
    if (assetList)
        framework::ActionRunner::RunAsset(assetList.get(), &gameObject());
}

}  // namespace mirewind
