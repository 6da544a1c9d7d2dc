#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace mirewind::framework {

// The player character. The one on the object tagged "Player" becomes the current player of
// the run (Services::Player) when it starts.
class Player : public engine::Component {
    MW_REFLECTED(Player, engine::Component)
  public:
    static constexpr const char* kTag = "Player";

    float walkSpeedScale = 1.0f;
    float runSpeedScale = 1.0f;

    glm::vec3 Position() const;
    // Whether the main camera follows the player from behind (a third-person camera) rather
    // than looking through its eyes.
    bool ThirdPerson() const;
    void SetPosition(const glm::vec3& position);

  protected:
    void OnFirstEnabled() override;
    void OnDestroyed() override;
};

}  // namespace mirewind::framework
