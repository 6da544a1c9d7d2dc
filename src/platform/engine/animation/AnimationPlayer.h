#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/animation/AnimationClipState.h"

namespace mirewind::engine {

// Plays named clips on its object, one clip at a time or several side by side: the simple
// animation player that props, guns and hands use where no state machine is wanted. Time moves
// on every frame by the frame time times the clip's speed; a clip that does not loop stops at
// its end and keeps its last time until it is rewound.
//
// A name that no clip carries warns once per name and does nothing, so a per-frame call does
// not flood the log.
class AnimationPlayer : public Component {
    MW_REFLECTED(AnimationPlayer, Component)
  public:
    std::vector<AnimationClipState> clips;
    // Played when the object first becomes active.
    std::string defaultClip;
    bool playAutomatically = false;

    // Plays the clip and stops every other; answers whether there is such a clip. A clip that
    // is already playing goes on from where it is.
    bool Play(std::string_view name);
    void PlayByName(std::string name) { Play(name); }
    // Back to the start; a playing clip goes on playing from there.
    void Rewind(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    void SetSpeed(std::string_view name, float speed);
    // Seconds at speed 1; 0 for a name that no clip carries.
    float Length(std::string_view name) const;
    float Speed(std::string_view name) const;
    float Time(std::string_view name) const;
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;

    // How many times Play started a clip from rest, and the last clip Play was asked for.
    int PlayCount(std::string_view name) const;
    const std::string& LastPlayed() const { return lastPlayed_; }

    // Moves every playing clip on by `dt` game seconds; the engine calls it every frame.
    void Advance(float dt);

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;

  private:
    AnimationClipState* Find(std::string_view name);
    const AnimationClipState* Find(std::string_view name) const;
    AnimationClipState* FindOrWarn(std::string_view name);

    std::string lastPlayed_;
    std::vector<std::pair<std::string, int>> playCounts_;
    std::vector<std::string> warned_;
};

}  // namespace mirewind::engine
