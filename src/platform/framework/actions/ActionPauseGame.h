#pragma once

#include "platform/framework/Action.h"

namespace mirewind::framework {

// Pauses the game or lets it go on: while paused, the game is in the paused state and
// whatever waits for free play (the stage timer among them) stands still.
class ActionPauseGame : public Action {
    MW_REFLECTED(ActionPauseGame, Action)
  public:
    bool paused = true;

    float Run() override;
};

}  // namespace mirewind::framework
