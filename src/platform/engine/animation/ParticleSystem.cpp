/*
 * Keeps a play clock: Play zeroes it and counts the start, each frame's Advance moves it and wraps
 * or ends it at duration, and disabling the component stops it.
 */
#include "platform/engine/animation/ParticleSystem.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"

namespace mirewind::engine {

MW_REGISTER(ParticleSystem) {
    type.Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Operation("Play", &ParticleSystem::Play)
        .Operation("Stop", &ParticleSystem::Stop);
}

void ParticleSystem::Play() {
    if (!Enabled() || IsDestroyed() || !gameObject().ActiveInHierarchy()) {
        Log::Warning("ParticleSystem on \"{}\": cannot play while disabled or inactive",
                     gameObject().Path());
        return;
    }
    playing_ = true;
    time_ = 0.0f;
    ++plays_;
}

void ParticleSystem::Stop() {
    playing_ = false;
    time_ = 0.0f;
}

void ParticleSystem::Advance(float dt) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // steps.
    if (!playing_ || !(dt > 0.0f))
        return;
    time_ += dt;
    if (time_ < duration)
        return;
    // A loop keeps the overshoot: with duration 2 and time 4.5 it goes on from 0.5. A loop with
    // duration 0 skips the fmod, which would give NaN, and plays on.
    if (loop && duration > 0.0f)
        time_ = std::fmod(time_, duration);
    else if (!loop)
        Stop();
}

void ParticleSystem::OnEnabled() {
    if (playOnAwake)
        Play();
}

void ParticleSystem::OnFrame() {
    Advance(FrameDeltaTime());
}

void ParticleSystem::OnDisabled() {
    Stop();
}

}  // namespace mirewind::engine
