#pragma once

#include <vector>

#include "platform/engine/Asset.h"
#include "platform/framework/GameVariable.h"

namespace mirewind::framework {

// The global variables of the game and their starting values, read once per run by the
// variables service from the asset named kName.
class GlobalVariablesAsset : public engine::Asset {
    MW_REFLECTED(GlobalVariablesAsset, engine::Asset)
  public:
    static constexpr const char* kName = "GlobalVariables";

    std::vector<GameVariable> variables;
};

}  // namespace mirewind::framework
