#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/ActionListAsset.h"

namespace mirewind {

// The stalking ghost. Every few seconds, never quite on a beat, it groans, turns to the
// player and jumps at the player, at most `teleportDistance` and never past the player. It
// keeps stalking for as long as it is enabled; ending the encounter is the scene's business.
class TeleporterKumiro : public engine::Component {
    MW_REFLECTED(TeleporterKumiro, engine::Component)
  public:
    static constexpr float kMinExtraWait = 0.01f;
    static constexpr float kMaxExtraWait = 0.9f;

    float teleportDistance = 5.0f;
    float appearTime = 2.0f;
    // The ghost's body: its distance to the player caps a jump. Without it the ghost only
    // turns and groans.
    engine::Ref<engine::GameObject> ghost;
    engine::Ref<engine::AudioSource> audioSource;
    std::string targetTag = "Player";
    // Its first parameter is an object parameter, which receives the ghost's object.
    std::shared_ptr<framework::ActionListAsset> TriggerActionList;

    void OnTriggerEntered(engine::Collider& other) override;

  protected:
    void OnFrame() override;

  private:
    void Jump();

    double timetemp = 0.0;
    bool warnedSilent_ = false;
};

}  // namespace mirewind
