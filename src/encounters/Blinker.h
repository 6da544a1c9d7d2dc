#pragma once

#include <glm/vec3.hpp>

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/ActionListAsset.h"

namespace mirewind {

class EnemyHealth;

// Makes an apparition flicker: shown at its home, hidden far away, shown again, a sound at
// every change. Catching the player at its home at a change runs the list and ends the
// flicker. A dead apparition is no longer hidden, so its death plays out where it stands.
class Blinker : public engine::Component {
    MW_REFLECTED(Blinker, engine::Component)
  public:
    // The shortest and longest wait after a change lie between 2 seconds and these bounds.
    static constexpr float kWaitBound = 2.0f;
    // How near the player must stand to the apparition at a change to be caught.
    static constexpr float kCatchDistance = 0.5f;

    float invisible_interval = 1.0f;
    float visible_interval = 2.0f;
    // Blinking starts on every enabling whether or not this is set; it never adds a second
    // flicker beside the first.
    bool autoStart = false;
    glm::vec3 teleportPos{0.0f, 100.0f, 0.0f};
    engine::Ref<engine::AudioSource> audioSource;
    // Its first parameter is an object parameter, which receives the apparition's object.
    std::shared_ptr<framework::ActionListAsset> TriggerActionList;

    engine::Routine Blink();
    // Shown at its home (not hidden far away) just now.
    bool IsVisible() const { return bVisible; }

  protected:
    void OnCreated() override;
    void OnEnabled() override;

  private:
    bool PlayerIsHere() const;

    bool bVisible = false;
    glm::vec3 savePos{0.0f};
    engine::Ref<EnemyHealth> enemyHealth;
};

}  // namespace mirewind
