#include "platform/engine/Runtime.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"

namespace mirewind::engine {

namespace {
Runtime* gCurrent = nullptr;
// A frame never runs more fixed steps than this, so a long frame cannot snowball.
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

float FrameDeltaTime() {
    return gCurrent ? gCurrent->GetTime().DeltaTime() : 0.0f;
}

Runtime::Runtime(Settings settings) : settings_(std::move(settings)) {
    previous_ = gCurrent;
    gCurrent = this;
    device_.Configure(settings_);
    random_.Seed(static_cast<std::uint64_t>(settings_.GetInt("run.seed", 1)));
    time_.SetFrameTime(settings_.GetFloat("run.frameTime", 1.0f / 60.0f));
    time_.SetFixedDeltaTime(settings_.GetFloat("run.fixedStep", 0.02f));
    routines_ = std::make_unique<RoutineScheduler>(time_);
    loader_ = std::make_unique<SceneLoader>(*this);
    world_ = std::make_unique<World>(*this);
    scenes_ = std::make_unique<SceneManager>(*this);
    if (settings_.Has("content.folder"))
        loader_->AddSource(std::make_shared<ContentFolder>(settings_.GetString("content.folder")));
}

Runtime::~Runtime() {
    // Services may hold objects; they go before the world, newest first.
    while (!serviceOrder_.empty())
        serviceOrder_.pop_back();
    services_.clear();
    world_.reset();
    routines_.reset();
    gCurrent = previous_;
}

Runtime& Runtime::Current() {
    if (!gCurrent)
        throw std::logic_error("no engine runtime is running");
    return *gCurrent;
}

Runtime* Runtime::CurrentOrNull() {
    return gCurrent;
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

int Runtime::AddSystem(Phase phase, std::function<void()> system) {
    int id = nextSystem_++;
    systems_.push_back({id, phase, std::move(system)});
    return id;
}

void Runtime::RemoveSystem(int id) {
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(),
                                  [id](const System& s) { return s.id == id; }),
                   systems_.end());
}

void Runtime::RunSystems(Phase phase) {
    // By index and on a copy: a system may add or remove systems while it runs (the first
    // navigation agent made from a trigger handler brings its own system).
    for (size_t i = 0; i < systems_.size(); ++i) {
        if (systems_[i].phase != phase)
            continue;
        auto run = systems_[i].run;
        run();
    }
}

void Runtime::Step() {
    time_.BeginFrame();
    scenes_->Advance();
    RunSystems(Phase::BeforeFrame);
    world_->RunFirstEnabled();

    fixedAccumulator_ += time_.DeltaTime();
    const double fixed = time_.FixedDeltaTime();
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= fixed && steps < kMaxFixedStepsPerFrame) {
        world_->RunFixedStep();
        RunSystems(Phase::FixedStep);
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame)
        fixedAccumulator_ = std::fmod(fixedAccumulator_, fixed);

    world_->RunFrame();
    routines_->Resume(time_.GameTime(), time_.RealTimeSinceStart());
    world_->RunDelayedCalls(time_.GameTime());
    RunSystems(Phase::AfterFrame);
    RunSystems(Phase::Animation);
    world_->EndOfFrame(time_.GameTime());
    scenes_->ApplyPending();
    world_->RunInterface();
    RunSystems(Phase::Interface);
}

void Runtime::Run(int frames) {
    for (int i = 0; i < frames; ++i)
        Step();
}

void Runtime::RunSeconds(float seconds) {
    int frames = static_cast<int>(std::ceil(seconds / time_.FrameTime() - 1e-4));
    Run(std::max(frames, 0));
}

bool Runtime::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        Step();
    }
    return done();
}

}  // namespace mirewind::engine
