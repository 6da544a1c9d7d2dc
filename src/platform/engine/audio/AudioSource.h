#pragma once

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/audio/AudioClip.h"

namespace mirewind::engine {

// A sound that was started, as tests and the game read it back.
struct AudioPlay {
    std::string clip;
    bool oneShot = false;
    bool atPoint = false;
    float volume = 1.0f;
    glm::vec3 position{0.0f};
};

// Plays clips on its object. Playback follows game time: a clip that does not loop stops
// once its length has passed. Nothing is heard headless; every start is recorded instead.
class AudioSource : public Component {
    MW_REFLECTED(AudioSource, Component)
  public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    bool playOnAwake = true;

    // Starts `clip` from the beginning. A source that is disabled or on an inactive object
    // logs a warning and plays nothing; without a clip nothing plays.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Holds the clip and the one-shots where they are; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Whether `clip` is playing; one-shots do not count.
    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return paused_; }
    // Seconds into `clip`.
    float PlaybackTime() const { return time_; }
    // Plays `oneShot` over whatever else plays, without touching `clip`.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    size_t OneShotsPlaying() const { return oneShots_.size(); }

    // Moves playback on by `dt` game seconds; the engine calls it every frame.
    void Advance(float dt);

    // The most recent starts on this source, oldest first.
    const std::vector<AudioPlay>& Plays() const { return plays_; }
    void ClearPlays() { plays_.clear(); }

    // Plays a clip at a point in the world, on no particular source.
    static void PlayClipAtPoint(const std::shared_ptr<AudioClip>& pointClip,
                                const glm::vec3& position, float volume = 1.0f);
    // The most recent PlayClipAtPoint calls, oldest first.
    static const std::vector<AudioPlay>& PointPlays();
    static void ClearPointPlays();

    // Play logs keep this many entries; older ones are dropped so a long run stays bounded.
    static constexpr size_t kPlayLogLimit = 256;

  protected:
    void OnEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;

  private:
    bool CanPlay(const char* what) const;

    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0.0f;
    std::vector<float> oneShots_;
    std::vector<AudioPlay> plays_;
};

}  // namespace mirewind::engine
