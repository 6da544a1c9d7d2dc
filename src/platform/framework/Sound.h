#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"

namespace mirewind::framework {

enum class SoundType { Music, Other };

// A sound of the scene that action lists play, fade and stop: it drives the audio source on
// its own object. Fades follow game time, so a paused game holds a fade where it is. A fade
// out ends in a stop; the source's volume is set back to `volume` by the next start.
class Sound : public engine::Component {
    MW_REFLECTED(Sound, engine::Component)
  public:
    SoundType soundType = SoundType::Other;
    // The volume the sound plays at and a fade in rises to (0..1).
    float volume = 1.0f;

    // The audio source on this object, or nullptr.
    engine::AudioSource* Source() const;

    void Play(bool loop);
    // Starts silent and rises to `volume` over `time` game seconds; 0 or less plays at once.
    void FadeIn(float time, bool loop);
    // Falls from the present volume to silence over `time` game seconds, then stops; 0 or
    // less stops at once. A sound that is not playing stays as it is.
    void FadeOut(float time);
    void Stop();

    bool IsPlaying() const;
    bool IsPlayingClip(const std::shared_ptr<engine::AudioClip>& clip) const;
    bool IsFading() const { return fadeLength_ > 0.0f; }

  protected:
    void OnFrame() override;

  private:
    engine::AudioSource* SourceFor(const char* what) const;
    void StartFade(float from, float to, float time, bool stopAtEnd);
    void EndFade();

    float fadeFrom_ = 0.0f;
    float fadeTo_ = 0.0f;
    float fadeLength_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    bool stopAtFadeEnd_ = false;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::SoundType, "Music", "Other");
