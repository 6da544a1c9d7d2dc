/*
 * Simulates playback with timers: Play and PlayOneShot start them, Advance moves them on with game
 * time, and one paused_ flag holds both the clip and the one-shots. Starts go to a bounded log
 * that game code reads back and, when there is a run, to its SoundLog. Clips played at a point
 * have no timer; their log belongs to the current runtime, so without one they are refused with a
 * warning.
 */
#include "platform/engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/engine/audio/SoundLog.h"

namespace mirewind::engine {

namespace {

// The clips played at a point in this runtime; a service, so runtimes keep their own.
struct PointPlayLog {
    std::vector<AudioPlay> plays;
};

std::vector<AudioPlay>* PointLog() {
    Runtime* runtime = Runtime::CurrentOrNull();
    return runtime ? &runtime->Service<PointPlayLog>().plays : nullptr;
}

// Into the run's sound log, which viewers read; a source outside any run has none.
void RecordStart(const Component& source, std::string_view clip, ObjectId id, const glm::vec3& at) {
    Runtime* runtime = source.HasRuntime() ? &source.runtime() : Runtime::CurrentOrNull();
    if (runtime)
        runtime->Service<SoundLog>().Record(clip, id, at);
}

// Trims before adding, so the log stays within the limit: at 256 entries it erases 256 - 256 + 1 =
// 1, then appends. Entries shift, so references to them do not survive a call.
void Record(std::vector<AudioPlay>& log, AudioPlay play) {
    if (log.size() >= AudioSource::kPlayLogLimit)
        log.erase(log.begin(), log.begin() + (log.size() - AudioSource::kPlayLogLimit + 1));
    log.push_back(std::move(play));
}

}  // namespace

MW_REGISTER(AudioSource) {
    type.Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause);
}

bool AudioSource::CanPlay(const char* what) const {
    if (Enabled() && !IsDestroyed() && gameObject().ActiveInHierarchy())
        return true;
    Log::Warning("AudioSource on \"{}\": cannot {} while disabled or inactive", gameObject().Path(),
                 what);
    return false;
}

void AudioSource::Play() {
    if (!CanPlay("play"))
        return;
    // The flag is shared, so clearing it also lets paused one-shots run on. Without a clip,
    // whatever was playing stops and nothing is logged.
    paused_ = false;
    time_ = 0.0f;
    playing_ = clip != nullptr;
    if (clip) {
        const glm::vec3 at = transform().Position();
        Record(plays_, {clip->name, false, false, volume, at});
        RecordStart(*this, clip->name, Id(), at);
    }
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0f;
    oneShots_.clear();
}

void AudioSource::Pause() {
    // An idle source stays unpaused; otherwise a later one-shot would be held, since PlayOneShot
    // does not clear the flag.
    if (playing_ || !oneShots_.empty())
        paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("AudioSource on \"{}\": PlayOneShot without a clip", gameObject().Path());
        return;
    }
    if (!CanPlay("play a one-shot"))
        return;
    oneShots_.push_back(oneShot->length);
    const glm::vec3 at = transform().Position();
    Record(plays_, {oneShot->name, true, false, volumeScale, at});
    RecordStart(*this, oneShot->name, Id(), at);
}

void AudioSource::Advance(float dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (paused_ || !(dt > 0.0f))
        return;
    if (playing_) {
        time_ += dt;
        const float length = clip ? clip->length : 0.0f;
        if (time_ >= length) {
            playing_ = loop;
            // A looping clip keeps its overshoot: length 2, time 1.5 and a step of 1 give 2.5, so
            // it goes on from 0.5. The length check avoids fmod by zero, which is NaN.
            time_ = loop && length > 0.0f ? std::fmod(time_, length) : 0.0f;
        }
    }
    for (float& left : oneShots_)
        left -= dt;
    std::erase_if(oneShots_, [](float left) { return left <= 0.0f; });
}

void AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& pointClip,
                                  const glm::vec3& position, float volume) {
    if (!pointClip) {
        Log::Warning("AudioSource: PlayClipAtPoint without a clip");
        return;
    }
    std::vector<AudioPlay>* log = PointLog();
    if (!log) {
        Log::Warning("AudioSource: PlayClipAtPoint {} outside a running engine", pointClip->name);
        return;
    }
    Record(*log, {pointClip->name, true, true, volume, position});
    // A non-null log means a runtime is current, so Current can be called here.
    Runtime::Current().Service<SoundLog>().Record(pointClip->name, ObjectId{}, position);
}

const std::vector<AudioPlay>& AudioSource::PointPlays() {
    // Gives the returned reference something to refer to when no runtime is current.
    static const std::vector<AudioPlay> none;
    const std::vector<AudioPlay>* log = PointLog();
    return log ? *log : none;
}

void AudioSource::ClearPointPlays() {
    if (std::vector<AudioPlay>* log = PointLog())
        log->clear();
}

void AudioSource::OnEnabled() {
    // There is no first-time check, so each call starts the clip over.
    if (playOnAwake && clip)
        Play();
}

void AudioSource::OnFrame() {
    Advance(FrameDeltaTime());
}

void AudioSource::OnDisabled() {
    Stop();
}

}  // namespace mirewind::engine
