#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind::framework {

class Cutscene;

// Something in the scene the player can use: a door, a drawer, a locker. When the player
// stands within `radius` of it (measured on the ground, from the object's position) in free
// play, the hotspot prompt offers it; using it runs `interaction` (the Cutscene on the same
// object when none is set).
class Hotspot : public engine::Component {
    MW_REFLECTED(Hotspot, engine::Component)
  public:
    engine::Ref<Cutscene> interaction;
    float Radius() const { return radius_; }
    void SetRadius(float value);
    // What the prompt's button says, e.g. "Open".
    std::string label = "Use";

    // Runs the interaction; false when there is none or it is already running.
    bool Use();
    // The distance on the ground to a point.
    float GroundDistance(const glm::vec3& point) const;

  protected:
    void OnEnabled() override;
    void OnDisabled() override;

  private:
    Cutscene* Interaction();

    float radius_ = 1.5f;
};

}  // namespace mirewind::framework
