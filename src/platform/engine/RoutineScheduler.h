#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"

namespace mirewind::engine {

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Runs routines. A started routine runs at once up to its first wait; the routine pass of each
// frame resumes those whose wait is over, in the order they were started. A wait is measured
// from the moment it begins and never ends in the frame it began in.
class RoutineScheduler {
  public:
    // Without a clock, time is what the last Resume was told and each Resume is a frame.
    RoutineScheduler() = default;
    // Waits begun between passes (in a component's hooks) are measured on `clock`.
    explicit RoutineScheduler(const Time& clock) : clock_(&clock) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // `name` must outlive the routine (a registered name or a string literal).
    RoutineHandle Start(const void* owner, Routine routine, const char* name = nullptr);
    void Stop(RoutineHandle handle);
    void Stop(const void* owner, std::string_view name);
    void StopAll(const void* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t Count(const void* owner) const;
    size_t Count() const;

    void Resume(double gameTime, double realTime);

  private:
    void Step(RoutineTask& task);
    void Arm(RoutineTask& task);
    void StopByError(RoutineTask& task, const std::exception_ptr& error);
    void Compact();

    std::int64_t Frame() const { return clock_ ? clock_->FrameCount() : passes_; }
    double GameTime() const { return clock_ ? clock_->GameTime() : gameTime_; }
    double RealTime() const { return clock_ ? clock_->RealTimeSinceStart() : realTime_; }

    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    std::uint64_t nextId_ = 1;
    const Time* clock_ = nullptr;
    std::int64_t passes_ = 0;
    double gameTime_ = 0.0;
    double realTime_ = 0.0;
    bool dirty_ = false;
    // While the routine pass walks the tasks, stopped ones stay until its end: a wait's
    // condition may stop its own routine while it is being asked.
    bool resuming_ = false;
};

}  // namespace mirewind::engine
