#pragma once

#include <cstdint>

namespace mirewind::engine {

// The engine's clocks. Headless runs advance by a fixed frame time, so a run repeats exactly.
// Real time is the unscaled time of the frames simulated so far.
class Time {
  public:
    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double GameTime() const { return gameTime_; }
    double RealTimeSinceStart() const { return realTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    // Game time stands still (a time scale of 0, as while the game is paused): play takes no
    // input then, and only the interface answers.
    bool IsFrozen() const { return timeScale_ == 0.0f; }
    float FixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt > 0.0f ? dt : fixedDeltaTime_; }
    float FrameTime() const { return frameTime_; }
    void SetFrameTime(float dt) { frameTime_ = dt > 0.0f ? dt : frameTime_; }
    std::int64_t FrameCount() const { return frameCount_; }

    // Called by the runtime at the start of each frame.
    void BeginFrame() {
        unscaledDeltaTime_ = frameTime_;
        deltaTime_ = frameTime_ * timeScale_;
        gameTime_ += deltaTime_;
        realTime_ += frameTime_;
        ++frameCount_;
    }

  private:
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double gameTime_ = 0.0;
    double realTime_ = 0.0;
    float timeScale_ = 1.0f;
    float fixedDeltaTime_ = 0.02f;
    float frameTime_ = 1.0f / 60.0f;
    std::int64_t frameCount_ = 0;
};

// The current frame's delta time of the running engine (0 when none runs).
float FrameDeltaTime();

}  // namespace mirewind::engine
