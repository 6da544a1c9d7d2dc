#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace mirewind::controller {

class CharacterLocomotion;

// Something the character can do besides walking: run, rest, climb. The character's
// locomotion on the same object asks each of its abilities, every update, whether it may
// start (while inactive) or stop (while active), and switches it accordingly; an active
// ability names the animator state it wants on each layer and may hold the character still.
//
// Code may also start or stop an ability directly; the locomotion's next update asks again.
// Disabling an active ability stops it.
class CharacterAbility : public engine::Component {
    MW_REFLECTED(CharacterAbility, engine::Component)
  public:
    // The animator layers every ability may use; the held item may allow more (see
    // CharacterLocomotion::itemAbilityLayers).
    static constexpr int kBaseLayer = 0;
    static constexpr int kUpperBodyLayer = 1;

    virtual bool CanStartAbility() const = 0;
    virtual bool CanStopAbility() const = 0;
    // The state this ability wants on the animator layer while it is active; empty for none.
    virtual std::string GetDestinationState(int layer) const {
        (void)layer;
        return {};
    }
    // False: while this ability is active the character skips its own movement.
    virtual bool UpdateMovement() const { return true; }

    bool IsActive() const { return active_; }
    void StartAbility();
    void StopAbility();

    // The base and upper-body layers, and any layer the held item lets abilities use.
    bool IsAbilityLayer(int layer) const;
    // The locomotion on the same object, or nullptr.
    CharacterLocomotion* Locomotion() const;

  protected:
    virtual void OnAbilityStarted() {}
    virtual void OnAbilityStopped() {}
    void OnDisabled() override;

  private:
    bool active_ = false;
};

}  // namespace mirewind::controller
