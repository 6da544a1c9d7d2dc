/*
 * Keeps the playback state of a list of clips and moves their times on, without posing anything.
 * Play, Stop and Rewind change a clip's flag and time, and the frame hook hands the frame time to
 * Advance, which decides where a clip wraps or ends. Calls that change a clip look it up through
 * FindOrWarn, while the plain queries use Find and answer zero or false in silence.
 */
#include "platform/engine/animation/AnimationPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(AnimationPlayer) {
    // Stop has two overloads, so the cast picks the one without arguments. Play is registered
    // through PlayByName, which takes its own string.
    type.Field("clips", &AnimationPlayer::clips)
        .Field("defaultClip", &AnimationPlayer::defaultClip)
        .Field("playAutomatically", &AnimationPlayer::playAutomatically)
        .Operation("Play", &AnimationPlayer::PlayByName)
        .Operation("Stop", static_cast<void (AnimationPlayer::*)()>(&AnimationPlayer::Stop));
}

// The first clip wins when two share a name. The pointer goes into the clips vector, so it must
// not be kept across a change to that list.
AnimationClipState* AnimationPlayer::Find(std::string_view name) {
    for (auto& clip : clips) {
        if (clip.name == name)
            return &clip;
    }
    return nullptr;
}

const AnimationClipState* AnimationPlayer::Find(std::string_view name) const {
    for (const auto& clip : clips) {
        if (clip.name == name)
            return &clip;
    }
    return nullptr;
}

AnimationClipState* AnimationPlayer::FindOrWarn(std::string_view name) {
    if (auto* clip = Find(name))
        return clip;
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        Log::Warning("AnimationPlayer on \"{}\": no clip named \"{}\"", gameObject().Path(), name);
    }
    return nullptr;
}

bool AnimationPlayer::Play(std::string_view name) {
    // Set before the lookup, so a request for a missing clip is recorded too.
    lastPlayed_ = std::string(name);
    auto* clip = FindOrWarn(name);
    if (!clip)
        return false;
    for (auto& other : clips) {
        // Compared by address and not by name, so a second clip of the same name is stopped as
        // well.
        if (&other != clip) {
            other.playing = false;
            other.time = 0.0f;
        }
    }
    if (!clip->playing) {
        clip->playing = true;
        // A clip that ran out rests at its length. With length 2 it stands at 2.0, and without
        // going back to 0 the next Advance would end it again at once.
        if (clip->time >= clip->length && !clip->loop)
            clip->time = 0.0f;
        auto it = std::find_if(playCounts_.begin(), playCounts_.end(),
                               [&](const auto& entry) { return entry.first == name; });
        if (it == playCounts_.end())
            playCounts_.emplace_back(std::string(name), 1);
        else
            ++it->second;
    }
    return true;
}

void AnimationPlayer::Rewind(std::string_view name) {
    if (auto* clip = FindOrWarn(name))
        clip->time = 0.0f;
}

void AnimationPlayer::Stop() {
    for (auto& clip : clips) {
        clip.playing = false;
        clip.time = 0.0f;
    }
}

void AnimationPlayer::Stop(std::string_view name) {
    if (auto* clip = FindOrWarn(name)) {
        clip->playing = false;
        clip->time = 0.0f;
    }
}

void AnimationPlayer::SetSpeed(std::string_view name, float speed) {
    if (auto* clip = FindOrWarn(name))
        clip->speed = speed;
}

float AnimationPlayer::Length(std::string_view name) const {
    const auto* clip = Find(name);
    return clip ? clip->length : 0.0f;
}

float AnimationPlayer::Speed(std::string_view name) const {
    const auto* clip = Find(name);
    return clip ? clip->speed : 0.0f;
}

float AnimationPlayer::Time(std::string_view name) const {
    const auto* clip = Find(name);
    return clip ? clip->time : 0.0f;
}

bool AnimationPlayer::IsPlaying(std::string_view name) const {
    const auto* clip = Find(name);
    return clip && clip->playing;
}

bool AnimationPlayer::IsPlaying() const {
    return std::any_of(clips.begin(), clips.end(), [](const auto& clip) { return clip.playing; });
}

int AnimationPlayer::PlayCount(std::string_view name) const {
    for (const auto& [clip, count] : playCounts_) {
        if (clip == name)
            return count;
    }
    return 0;
}

void AnimationPlayer::Advance(float dt) {
    // Written as a negation so that NaN is turned away too; `dt <= 0` would let it through.
    if (!(dt > 0.0f))
        return;
    for (auto& clip : clips) {
        if (!clip.playing)
            continue;
        clip.time += dt * clip.speed;
        if (clip.loop && clip.length > 0.0f) {
            clip.time = std::fmod(clip.time, clip.length);
            // std::fmod keeps the sign of the time, so a clip played backwards lands below zero:
            // with length 2, a time of -0.5 stays -0.5 and becomes 1.5 here.
            if (clip.time < 0.0f)
                clip.time += clip.length;
        } else if (clip.time >= clip.length || clip.time < 0.0f) {
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires. A looping clip without a positive length comes here too and
            // stops at 0, since there is nothing to wrap around.
            clip.time = std::clamp(clip.time, 0.0f, std::max(clip.length, 0.0f));
            clip.playing = false;
        }
    }
}

void AnimationPlayer::OnFirstEnabled() {
    if (playAutomatically && !defaultClip.empty())
        Play(defaultClip);
}

void AnimationPlayer::OnFrame() {
    Advance(FrameDeltaTime());
}

}  // namespace mirewind::engine
