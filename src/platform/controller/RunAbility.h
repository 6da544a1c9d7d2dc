#pragma once

#include <functional>

#include "platform/controller/CharacterAbility.h"

namespace mirewind::controller {

// The third-person character's run: while it is active and the character moves, stamina
// drains; otherwise it comes back, up to the maximum. Running out of stamina ends the run, and
// the run stays ended until it is asked for again. Rates are per update (one frame).
//
// One of the character's abilities: the locomotion starts it from the "Run" button, speeds the
// character up by speedMultiplier while it is active and tells it each update whether the
// character moved. Without a locomotion it still keeps its stamina; StartRun and SetMoving
// drive it.
//
// One stamina listener at a time hears every change, as stamina divided by the maximum.
class RunAbility : public CharacterAbility {
    MW_REFLECTED(RunAbility, CharacterAbility)
  public:
    using StaminaListener = std::function<void(float normalized)>;

    float maxStamina = 100.0f;
    float stamina = 100.0f;
    float staminaIncreaseRate = 0.1f;
    float staminaDecreaseRate = 0.5f;
    float speedMultiplier = 2.0f;

    // Refused while there is no stamina left.
    bool StartRun();
    void StopRun();
    // Told by the character's locomotion each update.
    void SetMoving(bool moving) { moving_ = moving; }

    // A run starts only when asked for (StartRun, the "Run" button), never by itself.
    bool CanStartAbility() const override { return false; }
    // Out of stamina.
    bool CanStopAbility() const override { return stamina <= 0.0f; }

    // Replaces any listener; an empty one leaves none.
    void SetStaminaListener(StaminaListener listener) { listener_ = std::move(listener); }
    bool HasStaminaListener() const { return static_cast<bool>(listener_); }
    // Clamped to 0..maxStamina; the listener hears the new value when it differs.
    void SetStamina(float value);
    // 0 when the maximum is not positive, so a gauge never shows a division by zero.
    float NormalizedStamina() const;

  protected:
    void OnFrame() override;

  private:
    bool moving_ = false;
    StaminaListener listener_;
};

}  // namespace mirewind::controller
