#pragma once

#include "platform/engine/FieldTraits.h"
#include "platform/framework/Action.h"

namespace mirewind::framework {

enum class SaveMode { Save, Load };

// Saves the global variables to a save slot, or loads them from it (SaveSystem). Scene data
// saves where a player expects what was earned to be kept and loads as the game starts. A slot
// that has no save yet loads nothing, as on a first start; a save or load that fails is logged
// by the save system and the list goes on.
class ActionSaveGame : public Action {
    MW_REFLECTED(ActionSaveGame, Action)
  public:
    SaveMode mode = SaveMode::Save;
    int slot = 0;

    float Run() override;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::SaveMode, "Save", "Load");
