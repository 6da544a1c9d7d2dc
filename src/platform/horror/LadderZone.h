#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/horror/FirstPersonController.h"

namespace mirewind::horror {

// A trigger box around a ladder. The player's controller hears "on ladder" when the player
// enters the box and "off" once the player's position has left it (or the zone goes away
// while the player is inside). The box is the BoxCollider on the zone's object.
class LadderZone : public engine::Component {
    MW_REFLECTED(LadderZone, engine::Component)
  public:
    void OnTriggerEntered(engine::Collider& other) override;

    bool PlayerInside() const { return static_cast<bool>(climber_); }

  protected:
    void OnFixedStep() override;
    void OnDisabled() override;

  private:
    bool Contains(const glm::vec3& world) const;
    void Leave();

    engine::Ref<FirstPersonController> climber_;
};

}  // namespace mirewind::horror
