#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/framework/ActionListAsset.h"

namespace mirewind {

// A locker: opening it hands the locker's own object to an action list, as often as asked.
class LockerDoor : public engine::Component {
    MW_REFLECTED(LockerDoor, engine::Component)
  public:
    // Its first parameter is an object parameter, which receives this locker's object.
    std::shared_ptr<framework::ActionListAsset> assetList;

    void DoOpen();
};

}  // namespace mirewind
