#pragma once

#include "platform/engine/Asset.h"
#include "platform/framework/ActionList.h"

namespace mirewind::framework {

// An action list shared between scenes, read from an asset file. Each run works on its own
// copy of the steps, so several runs of one asset may go on at once.
class ActionListAsset : public engine::Asset, public ActionList {
    MW_REFLECTED(ActionListAsset, engine::Asset)
  public:
    // Its steps may start this list or lists that start it again.
    void DropReferences() override { actions.clear(); }
};

}  // namespace mirewind::framework
