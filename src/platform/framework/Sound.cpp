/*
 * Drives the audio source on the component's own object and shapes its volume over time. Starting
 * a fade only records its endpoints and length; OnFrame then moves the volume a little each frame
 * until the fade completes. A fade length of zero is the shared sign for "no fade", so Play and
 * Stop clear the record to keep an older fade from touching the source afterwards.
 */
#include "platform/framework/Sound.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"

namespace mirewind::framework {

MW_REGISTER(Sound) {
    type.Field("soundType", &Sound::soundType)
        .Field("volume", &Sound::volume)
        .Operation("Play", &Sound::Play)
        .Operation("FadeOut", &Sound::FadeOut)
        .Operation("Stop", &Sound::Stop);
}

engine::AudioSource* Sound::Source() const {
    return GetComponent<engine::AudioSource>();
}

engine::AudioSource* Sound::SourceFor(const char* what) const {
    engine::AudioSource* source = Source();
    if (!source)
        engine::Log::Warning("Sound on \"{}\" has no audio source to {}", gameObject().Path(),
                             what);
    return source;
}

void Sound::Play(bool loop) {
    engine::AudioSource* source = SourceFor("play");
    if (!source)
        return;
    EndFade();
    source->loop = loop;
    source->volume = volume;
    source->Play();
}

void Sound::FadeIn(float time, bool loop) {
    // Written as a negated comparison so that a NaN time also takes the immediate path and never
    // becomes a fade length.
    if (!(time > 0.0f)) {
        Play(loop);
        return;
    }
    engine::AudioSource* source = SourceFor("fade in");
    if (!source)
        return;
    source->loop = loop;
    source->volume = 0.0f;
    source->Play();
    StartFade(0.0f, volume, time, false);
}

void Sound::FadeOut(float time) {
    if (!(time > 0.0f)) {
        Stop();
        return;
    }
    engine::AudioSource* source = SourceFor("fade out");
    if (!source || !source->IsPlaying())
        return;
    // Starts from the source's actual volume, not the `volume` field, so fading out midway through
    // a fade in continues without a jump.
    StartFade(source->volume, 0.0f, time, true);
}

void Sound::Stop() {
    EndFade();
    if (engine::AudioSource* source = Source())
        source->Stop();
}

bool Sound::IsPlaying() const {
    engine::AudioSource* source = Source();
    return source && source->IsPlaying();
}

bool Sound::IsPlayingClip(const std::shared_ptr<engine::AudioClip>& clip) const {
    engine::AudioSource* source = Source();
    // The null test on `clip` keeps a null argument from matching a source that has no clip.
    return clip && source && source->IsPlaying() && source->clip == clip;
}

// `time` must be above zero, as both callers ensure: OnFrame divides by it, and IsFading reads
// zero as idle. A fade already under way is replaced, including its pending stop.
void Sound::StartFade(float from, float to, float time, bool stopAtEnd) {
    fadeFrom_ = from;
    fadeTo_ = to;
    fadeLength_ = time;
    fadeElapsed_ = 0.0f;
    stopAtFadeEnd_ = stopAtEnd;
}

void Sound::EndFade() {
    fadeLength_ = 0.0f;
    fadeElapsed_ = 0.0f;
    stopAtFadeEnd_ = false;
}

void Sound::OnFrame() {
    if (!IsFading())
        return;
    engine::AudioSource* source = Source();
    // A clip that ran out by itself, or a source stopped from elsewhere, ends the fade too; a
    // paused source holds it.
    if (source && source->IsPaused())
        return;
    if (!source || !source->IsPlaying()) {
        EndFade();
        return;
    }
    fadeElapsed_ += engine::FrameDeltaTime();
    // Capped at 1 so a long frame cannot overshoot the target. Fading from 0.8 to 0 over 2
    // seconds, 0.5 elapsed gives t = 0.25 and a volume of 0.6.
    const float t = std::min(fadeElapsed_ / fadeLength_, 1.0f);
    source->volume = fadeFrom_ + (fadeTo_ - fadeFrom_) * t;
    if (t < 1.0f)
        return;
    // Copied first because EndFade clears the flag.
    const bool stop = stopAtFadeEnd_;
    EndFade();
    if (stop)
        source->Stop();
}

}  // namespace mirewind::framework
