#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace mirewind::controller {

class CharacterAbility;
class RunAbility;

// Walks the third-person character over the ground by the movement axes ("Horizontal" along
// world x, "Vertical" along world z, read through the framework's input functions, so the
// on-screen joystick drives it) and runs its abilities.
//
// Each update, in this order:
// 1. the "Run" button: running starts when it goes down and stops when it is let go (the run
//    ability is held, not toggled);
// 2. every enabled ability on the object, in component order: an inactive one that can start
//    is started, an active one that can stop is stopped;
// 3. the move: skipped while any active ability holds the character still; otherwise the
//    object moves by (Horizontal × motorAcceleration.x, 0, Vertical × motorAcceleration.z),
//    times the run's speed multiplier while it runs. motorAcceleration is a distance per
//    update at full deflection, like the run ability's rates; y is not used. An input pushed
//    past full deflection (a diagonal of two full axes) counts as full deflection;
// 4. the run ability hears whether the character moved.
//
// The object is moved by its transform; nothing here collides.
class CharacterLocomotion : public engine::Component {
    MW_REFLECTED(CharacterLocomotion, engine::Component)
  public:
    static constexpr const char* kHorizontalAxis = "Horizontal";
    static constexpr const char* kVerticalAxis = "Vertical";
    static constexpr const char* kRunButton = "Run";

    glm::vec3 motorAcceleration{0.3f, 0.0f, 0.3f};
    // Bit n set: the held item lets abilities use animator layer n (0 to 31).
    int itemAbilityLayers = 0;

    bool IsMoving() const { return moving_; }
    // The base and upper-body layers, and the layers of itemAbilityLayers.
    bool IsAbilityLayer(int layer) const;
    // The state the first active ability (in component order) names for the layer; empty
    // when none names one.
    std::string DestinationState(int layer) const;
    std::vector<CharacterAbility*> Abilities() const;

  protected:
    void OnFrame() override;

  private:
    void FollowRunButton(RunAbility* run);
    void UpdateAbilities();
    bool MovementHeld() const;
    void Move(const RunAbility* run);

    bool moving_ = false;
    bool runHeld_ = false;
};

}  // namespace mirewind::controller
