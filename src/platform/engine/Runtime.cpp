#include "platform/engine/Runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/engine/InputQueue.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"

namespace mirewind::engine {

namespace {
// Per thread, so that runtimes on different threads never see each other.
thread_local Runtime* tCurrent = nullptr;
// The newest runtime made on this thread that still lives; each links to the one made before
// it, so when the current one goes the newest of the others becomes current. A plain pointer:
// a runtime kept in a static outlives the thread's own storage, which goes first at exit.
thread_local Runtime* tNewestLiving = nullptr;
// A frame never runs more fixed steps than this, so a long frame cannot snowball.
constexpr int kMaxFixedStepsPerFrame = 8;
// The frame times a run takes: from a thousand frames a second to one frame a second.
constexpr double kLeastFrameTime = 0.001;
constexpr double kMostFrameTime = 1.0;

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// A duration setting in seconds, refused outside [least, most] with an error naming it: a
// frame of 1e-9 s makes a run of minutes take forever, one of 1e300 s is past a float.
float SecondsSetting(const Settings& settings, std::string_view key, float fallback, double least,
                     double most) {
    const nlohmann::json* j = settings.Find(key);
    if (!j)
        return fallback;
    if (!j->is_number()) {
        Log::Error("settings: {} is not a number of seconds; using {}", key, fallback);
        return fallback;
    }
    const double seconds = j->get<double>();
    if (!(seconds >= least && seconds <= most)) {
        Log::Error("settings: {} of {} s is refused (it must be from {} to {} s); using {}", key,
                   seconds, least, most, fallback);
        return fallback;
    }
    return static_cast<float>(seconds);
}
}  // namespace

float FrameDeltaTime() {
    return tCurrent ? tCurrent->GetTime().DeltaTime() : 0.0f;
}

Runtime::Scope::Scope(Runtime& runtime) : previous_(tCurrent) {
    tCurrent = &runtime;
}

Runtime::Scope::~Scope() {
    tCurrent = previous_;
}

Runtime::Runtime(Settings settings) : settings_(std::move(settings)), clock_(SteadyNs) {
    olderLiving_ = tNewestLiving;
    if (olderLiving_)
        olderLiving_->newerLiving_ = this;
    tNewestLiving = this;
    tCurrent = this;
    device_.Configure(settings_);
    random_.Seed(static_cast<std::uint64_t>(settings_.GetInt("run.seed", 1)));
    time_.SetFrameTime(
        SecondsSetting(settings_, "run.frameTime", 1.0f / 60.0f, kLeastFrameTime, kMostFrameTime));
    time_.SetFixedDeltaTime(
        SecondsSetting(settings_, "run.fixedStep", 0.02f, kLeastFrameTime, kMostFrameTime));
    profiling_ = settings_.GetBool("run.profile", false);
    routines_ = std::make_unique<RoutineScheduler>(time_);
    loader_ = std::make_unique<SceneLoader>(*this);
    world_ = std::make_unique<World>(*this);
    scenes_ = std::make_unique<SceneManager>(*this);
    if (settings_.Has("content.folder"))
        loader_->AddSource(std::make_shared<ContentFolder>(settings_.GetString("content.folder")));
}

Runtime::~Runtime() {
    // Services may hold objects and one another; they go before the world, newest first. Each
    // leaves its slot as it goes, so that one going can still find the older ones it uses.
    while (!serviceOrder_.empty()) {
        const void* newest = serviceOrder_.back().get();
        for (std::shared_ptr<void>& slot : services_) {
            if (slot.get() == newest)
                slot.reset();
        }
        serviceOrder_.pop_back();
    }
    services_.clear();
    world_.reset();
    routines_.reset();
    if (newerLiving_)
        newerLiving_->olderLiving_ = olderLiving_;
    else if (tNewestLiving == this)
        tNewestLiving = olderLiving_;
    if (olderLiving_)
        olderLiving_->newerLiving_ = newerLiving_;
    if (tCurrent == this)
        tCurrent = tNewestLiving;
}

Runtime& Runtime::Current() {
    if (!tCurrent)
        throw std::logic_error("no engine runtime is running");
    return *tCurrent;
}

Runtime* Runtime::CurrentOrNull() {
    return tCurrent;
}

size_t Runtime::NextServiceIndex() {
    static std::atomic<size_t> next{0};
    return next++;
}

PrefsStore& Runtime::Prefs() {
    if (!prefs_) {
        std::filesystem::path path = settings_.GetString("store.path");
        if (path.empty())
            path = Settings::DataHome() / "prefs.sqlite";
        prefs_ = std::make_unique<PrefsStore>(path);
    }
    return *prefs_;
}

int Runtime::AddSystem(Phase phase, std::function<void()> system, FrameProfile::Account account) {
    int id = nextSystem_++;
    systems_[static_cast<size_t>(phase)].push_back(
        std::make_unique<System>(System{id, std::move(system), account}));
    return id;
}

void Runtime::RemoveSystem(int id) {
    for (size_t phase = 0; phase < kPhases; ++phase) {
        auto& systems = systems_[phase];
        for (auto it = systems.begin(); it != systems.end(); ++it) {
            if ((*it)->id != id)
                continue;
            if (running_ && static_cast<size_t>(*running_) == phase) {
                (*it)->removed = true;
                removedWhileRunning_ = true;
            } else {
                systems.erase(it);
            }
            return;
        }
    }
}

void Runtime::SetProfileClock(ProfileClock clock) {
    // A null clock brings back the steady one. mark_ is a reading of the old clock until the next
    // profiled frame begins, so a change of clock belongs between frames.
    clock_ = clock ? clock : SteadyNs;
}

void Runtime::Charge(FrameProfile::Account account) {
    const std::int64_t now = clock_();
    // With mark_ at 1000 and a reading of 1400, the account gets 400 ns and the next stretch
    // starts at 1400, so no time falls between two charges.
    profile_.ns[static_cast<size_t>(account)] += now - mark_;
    mark_ = now;
}

template <bool Profiled>
void Runtime::RunSystems(Phase phase) {
    // By index, each system in a place of its own: a system may add or remove systems while it
    // runs (the first navigation agent made from a trigger handler brings its own system). One
    // added to this phase runs in this pass; one removed from it stops at once and goes after.
    auto& systems = systems_[static_cast<size_t>(phase)];
    running_ = phase;
    for (size_t i = 0; i < systems.size(); ++i) {
        System& system = *systems[i];
        if (system.removed)
            continue;
        system.run();
        if constexpr (Profiled)
            Charge(system.account);
    }
    running_.reset();
    if (removedWhileRunning_) {
        removedWhileRunning_ = false;
        std::erase_if(systems, [](const std::unique_ptr<System>& s) { return s->removed; });
    }
}

void Runtime::Step() {
    Scope current(*this);
    if (profiling_)
        StepFrame<true>();
    else
        StepFrame<false>();
}

template <bool Profiled>
void Runtime::StepFrame() {
    if constexpr (Profiled)
        mark_ = clock_();
    // The input point: the frame's one record of input, before anything else of the frame.
    if (InputQueue* input = FindService<InputQueue>())
        input->Apply();
    time_.BeginFrame();
    scenes_->Advance();
    if constexpr (Profiled)
        Charge(FrameProfile::Rest);
    RunSystems<Profiled>(Phase::Arrivals);
    RunSystems<Profiled>(Phase::BeforeFrame);
    world_->RunFirstEnabled();
    if constexpr (Profiled)
        Charge(FrameProfile::Components);

    fixedAccumulator_ += time_.DeltaTime();
    const double fixed = time_.FixedDeltaTime();
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= fixed && steps < kMaxFixedStepsPerFrame) {
        world_->RunFixedStep();
        if constexpr (Profiled)
            Charge(FrameProfile::Components);
        RunSystems<Profiled>(Phase::FixedStep);
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame)
        fixedAccumulator_ = std::fmod(fixedAccumulator_, fixed);

    world_->RunFrame();
    if constexpr (Profiled)
        Charge(FrameProfile::Components);
    routines_->Resume(time_.GameTime(), time_.RealTimeSinceStart());
    if constexpr (Profiled)
        Charge(FrameProfile::Routines);
    world_->RunDelayedCalls(time_.GameTime());
    if constexpr (Profiled)
        Charge(FrameProfile::Rest);
    RunSystems<Profiled>(Phase::AfterFrame);
    RunSystems<Profiled>(Phase::Animation);
    world_->EndOfFrame(time_.GameTime());
    scenes_->ApplyPending();
    if constexpr (Profiled)
        Charge(FrameProfile::Rest);
    world_->RunInterface();
    if constexpr (Profiled)
        Charge(FrameProfile::Components);
    RunSystems<Profiled>(Phase::Interface);
    if constexpr (Profiled)
        ++profile_.frames;
}

void Runtime::Run(int frames) {
    for (int i = 0; i < frames; ++i)
        Step();
}

void Runtime::RunSeconds(float seconds) {
    // Part of a frame counts as a whole one: 0.04 s at 1/60 s a frame is 2.4, so 3 frames run.
    // Taking off 1e-4 keeps a quotient rounded to just above 60 from giving 61.
    int frames = static_cast<int>(std::ceil(seconds / time_.FrameTime() - 1e-4));
    Run(std::max(frames, 0));
}

bool Runtime::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        Step();
    }
    // Asked once more after the last frame, so a condition met in that frame still counts.
    return done();
}

}  // namespace mirewind::engine
