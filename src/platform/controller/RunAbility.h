#pragma once

#include <functional>

#include "platform/engine/Component.h"

namespace mirewind::controller {

// The third-person character's run: while it is active and the character moves, stamina
// drains; otherwise it comes back, up to the maximum. Running out of stamina ends the run.
// Rates are per update (one frame).
//
// One stamina listener at a time hears every change, as stamina divided by the maximum.
class RunAbility : public engine::Component {
    MW_REFLECTED(RunAbility, engine::Component)
  public:
    using StaminaListener = std::function<void(float normalized)>;

    float maxStamina = 100.0f;
    float stamina = 100.0f;
    float staminaIncreaseRate = 0.1f;
    float staminaDecreaseRate = 0.5f;

    // Refused while there is no stamina left.
    bool StartRun();
    void StopRun();
    bool IsActive() const { return active_; }
    // Told by the character's locomotion each update.
    void SetMoving(bool moving) { moving_ = moving; }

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
    bool active_ = false;
    bool moving_ = false;
    StaminaListener listener_;
};

}  // namespace mirewind::controller
