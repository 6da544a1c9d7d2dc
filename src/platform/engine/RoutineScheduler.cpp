/*
 * Keeps each started routine as a heap task and drives it from wait to wait. Start runs the body
 * up to its first suspension, and each Resume pass steps the tasks whose wait has ended. While the
 * body runs, the awaiters write the wait and the innermost suspended coroutine into the task,
 * where Step and Arm pick them up. Stopping only marks a task; Compact later destroys its
 * coroutine frame, so a routine can stop itself or others while the list is being walked.
 */
#include "platform/engine/RoutineScheduler.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/engine/Log.h"

namespace mirewind::engine {

RoutineScheduler::~RoutineScheduler() = default;

// Rethrows the stored exception to recover its type for the log; `error` must not be null. Only
// this task ends, and the pass goes on with the others.
void RoutineScheduler::StopByError(RoutineTask& task, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error("routine {} stopped by an error: {}", task.name ? task.name : "?", e.what());
    } catch (...) {
        Log::Error("routine {} stopped by an error", task.name ? task.name : "?");
    }
    task.stopped = true;
    dirty_ = true;
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine, const char* name) {
    if (!routine.Valid())
        return {};
    auto task = std::make_unique<RoutineTask>();
    task->id = nextId_++;
    task->owner = owner;
    task->name = name;
    task->leaf = routine.GetHandle();
    // Must be set before the first resume, since the awaiters of Wait reach the task through the
    // promise.
    routine.GetHandle().promise().task = task.get();
    task->top = std::move(routine);
    RoutineTask& ref = *task;
    tasks_.push_back(std::move(task));
    // The body may start more routines and so reallocate tasks_; `ref` stays good because the task
    // itself is on the heap.
    Step(ref);
    return RoutineHandle{ref.id};
}

void RoutineScheduler::Step(RoutineTask& task) {
    // Cleared first, so that None after the resume means the body awaited nothing from Wait.
    task.wait = WaitKind::None;
    task.until = nullptr;
    task.running = true;
    // The leaf may be a child routine; when it ends, its final awaiter passes control straight to
    // the parent within this same call.
    task.leaf.resume();
    task.running = false;
    auto top = task.top.GetHandle();
    if (top.done()) {
        if (top.promise().error)
            StopByError(task, top.promise().error);
        task.stopped = true;
    } else if (task.wait == WaitKind::None) {
        // A routine that suspends on something other than Wait resumes next frame.
        task.wait = WaitKind::Frame;
    }
    // Also reached when the body stopped its own routine and then suspended: no new wait is armed.
    if (task.stopped) {
        dirty_ = true;
        return;
    }
    Arm(task);
}

void RoutineScheduler::Arm(RoutineTask& task) {
    task.armedFrame = Frame();
    switch (task.wait) {
        case WaitKind::GameSeconds:
            task.wakeAt = GameTime() + task.amount;
            break;
        case WaitKind::RealSeconds:
            task.wakeAt = RealTime() + task.amount;
            break;
        default:
            break;
    }
}

void RoutineScheduler::Resume(double gameTime, double realTime) {
    gameTime_ = gameTime;
    realTime_ = realTime;
    ++passes_;
    const std::int64_t frame = Frame();
    resuming_ = true;
    // Routines started during this pass have already run up to their first wait.
    const size_t count = tasks_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineTask& task = *tasks_[i];
        // A wait armed in frame 7 is first looked at in frame 8, even one of zero seconds.
        if (task.stopped || task.armedFrame >= frame)
            continue;
        bool ready = false;
        switch (task.wait) {
            case WaitKind::None:
            case WaitKind::Frame:
                ready = true;
                break;
            case WaitKind::GameSeconds:
                // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0, yet
                // end a wait of 1 second begun at 0.
                ready = GameTime() >= task.wakeAt - 1e-9;
                break;
            case WaitKind::RealSeconds:
                ready = RealTime() >= task.wakeAt - 1e-9;
                break;
            case WaitKind::Until:
                try {
                    ready = !task.until || task.until();
                } catch (...) {
                    StopByError(task, std::current_exception());
                }
                break;
        }
        if (ready && !task.stopped)
            Step(task);
    }
    resuming_ = false;
    if (dirty_)
        Compact();
}

void RoutineScheduler::Compact() {
    dirty_ = false;
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                                [](const std::unique_ptr<RoutineTask>& t) {
                                    // A running coroutine isn't suspended, so its frame must not
                                    // be destroyed; Step sets dirty_ again once it suspends.
                                    return t->stopped && !t->running;
                                }),
                 tasks_.end());
}

// The frame stays until a later Compact. Ids start at 1, so an empty handle matches nothing.
void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& t : tasks_) {
        if (t->id == handle.id) {
            t->stopped = true;
            dirty_ = true;
        }
    }
}

void RoutineScheduler::Stop(const void* owner, std::string_view name) {
    for (auto& t : tasks_) {
        if (t->owner == owner && t->name && name == t->name) {
            t->stopped = true;
            dirty_ = true;
        }
    }
}

void RoutineScheduler::StopAll(const void* owner) {
    bool any = false;
    for (auto& t : tasks_) {
        if (t->owner == owner && !t->stopped) {
            t->stopped = true;
            any = true;
        }
    }
    if (!any)
        return;
    dirty_ = true;
    // Frames of stopped routines go at once, unless one is on the stack right now.
    if (resuming_)
        return;
    bool anyRunning = std::any_of(tasks_.begin(), tasks_.end(),
                                  [](const std::unique_ptr<RoutineTask>& t) { return t->running; });
    if (!anyRunning)
        Compact();
}

// True for a routine that is merely waiting; false once it has ended or been stopped, even if its
// task is still listed.
bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const std::unique_ptr<RoutineTask>& t) {
        return t->id == handle.id && !t->stopped;
    });
}

size_t RoutineScheduler::Count(const void* owner) const {
    return static_cast<size_t>(std::count_if(
        tasks_.begin(), tasks_.end(),
        [&](const std::unique_ptr<RoutineTask>& t) { return t->owner == owner && !t->stopped; }));
}

size_t RoutineScheduler::Count() const {
    return static_cast<size_t>(
        std::count_if(tasks_.begin(), tasks_.end(),
                      [](const std::unique_ptr<RoutineTask>& t) { return !t->stopped; }));
}

}  // namespace mirewind::engine
