#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace mirewind::engine {

struct RoutineTask;

// A routine: a C++20 coroutine that spans frames. Its body awaits Wait::seconds(s),
// Wait::frame(), Wait::until(pred), Wait::realtime(s) or another Routine (which then runs to
// its end first). Started through Component::StartRoutine; resumed by the engine's routine
// pass on the main thread.
class Routine {
  public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        RoutineTask* task = nullptr;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Release();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Release(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle GetHandle() const { return handle_; }

    // Awaiting a routine inside another runs it as a child; the parent goes on when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    // An error that ended the child goes on up through the parent.
    void await_resume() const {
        if (handle_ && handle_.promise().error)
            std::rethrow_exception(handle_.promise().error);
    }

  private:
    void Release() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

enum class WaitKind { None, Frame, GameSeconds, RealSeconds, Until };

// A routine's task in the scheduler. The awaiters of Wait record what the routine waits for.
struct RoutineTask {
    std::uint64_t id = 0;
    const void* owner = nullptr;
    const char* name = nullptr;
    Routine top;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    double amount = 0.0;
    double wakeAt = 0.0;
    // The frame in which the current wait began; a wait never ends in that same frame.
    std::int64_t armedFrame = 0;
    std::function<bool()> until;
    bool stopped = false;
    bool running = false;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double amount;
    std::function<bool()> until;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        RoutineTask* task = h.promise().task;
        task->leaf = h;
        task->wait = kind;
        task->amount = amount;
        task->until = std::move(until);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct Wait {
    // Game time: scaled by the time scale, stands still while it is 0.
    static detail::WaitAwaiter seconds(float s) { return {WaitKind::GameSeconds, s, {}}; }
    static detail::WaitAwaiter realtime(float s) { return {WaitKind::RealSeconds, s, {}}; }
    static detail::WaitAwaiter frame() { return {WaitKind::Frame, 0.0, {}}; }
    static detail::WaitAwaiter until(std::function<bool()> pred) {
        return {WaitKind::Until, 0.0, std::move(pred)};
    }
};

inline std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.task)
            p.task->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

inline std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = handle_.promise();
    child.continuation = parent;
    child.task = parent.promise().task;
    if (child.task)
        child.task->leaf = handle_;
    return handle_;
}

}  // namespace mirewind::engine
