#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace mirewind {

// Applies the speed and stamina levels that the treasure lottery hands out to the player, each
// time the view is switched between first and third person. A part whose target is missing
// (no locomotion or run ability on this object, no current framework player) is skipped with
// a warning; the other parts still apply.
class PerkManager : public engine::Component {
    MW_REFLECTED(PerkManager, engine::Component)
  public:
    // What each level is worth.
    static float GroundSpeedForLevel(int speedLevel);
    static glm::vec3 GroundSpeedVectorForLevel(int speedLevel);
    static float WalkSpeedScaleForLevel(int speedLevel);
    static float MaxStaminaForLevel(int staminaLevel);
    static float StaminaIncreaseRateForLevel(int staminaLevel);

    void OnSwitchPlayerToThird();
    void OnSwitchPlayerToFirst();
};

}  // namespace mirewind
