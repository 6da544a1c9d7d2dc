#pragma once

#include <string>

#include "platform/controller/CharacterAbility.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/Ref.h"

namespace mirewind {

// The tired character: once the run has used up all stamina, the character stands still in a
// tired idle until enough stamina has come back. Rests on the run ability of its own object;
// without one it never starts.
class FatigueAbility : public controller::CharacterAbility {
    MW_REFLECTED(FatigueAbility, controller::CharacterAbility)
  public:
    static constexpr float kStartStamina = 0.0f;
    static constexpr float kStopStamina = 30.0f;
    static constexpr const char* kState = "Fatigue.Idle";

    engine::Ref<controller::RunAbility> speedChange;

    bool CanStartAbility() const override;
    bool CanStopAbility() const override;
    std::string GetDestinationState(int layer) const override;
    bool UpdateMovement() const override { return false; }

  protected:
    void OnFirstEnabled() override;
};

}  // namespace mirewind
