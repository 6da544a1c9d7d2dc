#pragma once

#include <string>

#include "platform/framework/GameCamera.h"

namespace mirewind::framework {

// A camera moved by an animation clip: the clip `clip` of the animation player on its own
// object. Moving it to its target is the clip's business, so it keeps its pose when asked.
class GameCameraAnimated : public GameCamera {
    MW_REFLECTED(GameCameraAnimated, GameCamera)
  public:
    std::string clip;

    // Plays the clip from its start. Without a player or a clip it warns once and does
    // nothing.
    void PlayClip();

  private:
    bool warned_ = false;
};

}  // namespace mirewind::framework
