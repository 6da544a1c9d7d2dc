#pragma once

#include "platform/engine/Component.h"

namespace mirewind::engine {

// An effect on its object. Headless nothing is drawn: it plays for `duration` game seconds and
// then stops, unless it loops; every start is counted so tests and the game can read it.
class ParticleSystem : public Component {
    MW_REFLECTED(ParticleSystem, Component)
  public:
    float duration = 5.0f;
    bool loop = false;
    bool playOnAwake = true;

    // Starts from the beginning, also when it is already playing. An effect that is disabled
    // or on an inactive object logs a warning and does not play.
    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }
    // Seconds into the current play.
    float PlaybackTime() const { return time_; }
    int PlayCount() const { return plays_; }

    // Moves the effect on by `dt` game seconds; the engine calls it every frame.
    void Advance(float dt);

  protected:
    void OnEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;

  private:
    bool playing_ = false;
    float time_ = 0.0f;
    int plays_ = 0;
};

}  // namespace mirewind::engine
