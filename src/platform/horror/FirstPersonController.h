#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind::horror {

// The first-person player's controller, as far as the rest of the kit needs it: it turns the
// view by the framework's free-aim vector (the first-person stick), and it knows when the
// player is on a ladder and tells whoever listens. Ladder zones report every entry and exit;
// listeners decide what a repeated report means.
//
// The look: in free play, each frame the controller's object turns about the world's up axis
// by aim.x × lookSpeed × frame time (degrees; right is positive) and `pitchObject` (the
// camera) tilts about its own x axis by aim.y × lookSpeed × frame time (up is positive),
// kept within ±maxPitch.
class FirstPersonController : public engine::Component {
    MW_REFLECTED(FirstPersonController, engine::Component)
  public:
    // Degrees per second at full deflection of the stick.
    float lookSpeed = 120.0f;
    float maxPitch = 80.0f;
    engine::Ref<engine::GameObject> pitchObject;

    float Yaw() const { return yaw_; }
    float Pitch() const { return pitch_; }

    using LadderListener = std::function<void(bool onLadder)>;

    // Answers an id for RemoveLadderListener.
    int AddLadderListener(LadderListener listener);
    void RemoveLadderListener(int id);

    // A ladder zone saw the player get on (true) or off (false).
    void SetOnLadder(bool onLadder);
    bool OnLadder() const { return onLadder_; }

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;

  private:
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    bool onLadder_ = false;
    int nextListener_ = 1;
    std::vector<std::pair<int, LadderListener>> listeners_;
};

}  // namespace mirewind::horror
