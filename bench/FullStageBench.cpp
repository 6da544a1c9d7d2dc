#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "StageSetup.h"
#include "app/Autopilot.h"
#include "core/PlayerData.h"
#include "encounters/SpawnManager.h"
#include "platform/engine/FrameProfile.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/view/View.h"
#include "platform/framework/SceneChanger.h"
#include "platform/framework/StateHandler.h"
#include "platform/runner/ConsumableDatabase.h"

namespace mirewind::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Twelve minutes at 60 frames a second: the stage's whole time budget.
constexpr int kStageFrames = 12 * 60 * 60;
constexpr double kStageSeconds = kStageFrames / 60.0;

// The main stage as the game opens it, played by the autopilot as `mirewind play` plays it:
// through the touch controls and the interface's buttons, doors, pickups, the skill check, the
// ghosts, the encounter and the exit. A stage the autopilot ends before the twelve minutes are
// up (cleared, given up, timed out) is opened again at once through the scene changer, as the
// game opens a stage, from the scene the stage changed to: every frame but the few of each
// change is a stage's; the reopenings are counted and their loads are in the time.
class Stage {
  public:
    // `viewed`: every frame, the view a page or a recording would be sent is made too.
    explicit Stage(bool profiled, bool viewed = false)
        : runtime_(StageSettings(scratch_.path(), profiled)) {
        runner::ConsumableDatabase::ResetIndex();
        PlayerData::Forget();
        // The stage as the game gets it: its bundle (the scene, its templates and its baked
        // navigation mesh) and the audio bundle it depends on, over the content folder.
        for (const char* name : {"audio", "stage"}) {
            std::string error;
            auto bundle = engine::AssetBundle::FromFile(
                name, std::filesystem::path(MIREWIND_BUNDLES_DIR) / "Android" / name, &error);
            if (!bundle) {
                error_ = error;
                return;
            }
            bundle->Mount(runtime_);
            bundles_.push_back(std::move(bundle));
        }
        // The game opens its store at the title, before any stage; a stage played straight
        // from here opens it now rather than in its first frame.
        runtime_.Prefs();
        if (!Open())
            return;
        runtime_.Scenes().OnSceneLoaded([this](engine::Scene&) { ++opened_; });
        state_ = &runtime_.Service<framework::StateHandler>();
        autopilot_ = std::make_unique<Autopilot>(runtime_, kSeed);
        if (viewed)
            view_ = std::make_unique<engine::View>(runtime_);
        runtime_.ResetProfile();
    }

    const std::string& Error() const { return error_; }
    engine::Runtime& runtime() { return runtime_; }

    // One frame of play: the frame, then the autopilot's thumbs for the next one.
    void Frame() {
        runtime_.Step();
        if (view_) {
            const auto start = Clock::now();
            const size_t size = view_->Frame().size();
            viewTime_ += Clock::now() - start;
            if (firstFrameBytes_ == 0)
                firstFrameBytes_ = size;
            else
                deltaBytes_ += size;
        }
        if (state_->IsInGameplay())
            ++freePlayFrames_;
        autopilot_->Tick();
        if (runtime_.Scenes().ActiveSceneName() == kStage || runtime_.Scenes().IsLoading())
            return;
        ++reopened_;
        runtime_.Service<framework::SceneChanger>().ChangeScene(kStage);
    }

    int FreePlayFrames() const { return freePlayFrames_; }
    size_t FirstFrameBytes() const { return firstFrameBytes_; }
    size_t DeltaBytes() const { return deltaBytes_; }
    // The time spent inside View::Frame, clocked around each call.
    double ViewSeconds() const { return viewTime_.count(); }
    int Reopened() const { return reopened_; }
    // How many scenes have replaced the open ones since the stage was first opened.
    int Opened() const { return opened_; }
    size_t Zombies() { return runtime_.GetWorld().FindAllWithTag(SpawnManager::kZombieTag).size(); }

  private:
    static constexpr const char* kStage = "MainStage";
    static constexpr std::uint32_t kSeed = 1;

    bool Open() {
        if (runtime_.Scenes().LoadNow(kStage))
            return true;
        error_ = "MainStage did not load";
        for (const auto& line : runtime_.Loader().LastErrors())
            error_ += ": " + line;
        return false;
    }

    // Made before the runtime and removed after it has closed the store.
    ScratchFolder scratch_;
    engine::Runtime runtime_;
    std::vector<std::shared_ptr<engine::AssetBundle>> bundles_;
    framework::StateHandler* state_ = nullptr;
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<engine::View> view_;
    size_t firstFrameBytes_ = 0;
    size_t deltaBytes_ = 0;
    std::chrono::duration<double> viewTime_{0};
    std::string error_;
    int freePlayFrames_ = 0;
    int reopened_ = 0;
    int opened_ = 0;
};

// Each frame's time, and whether a scene replaced the open ones at its end (the stage's
// change to the entrance, the stage opened again).
struct FrameTimes {
    std::vector<double> seconds;
    std::vector<bool> opened;
};

// Plays one stage of kStageFrames frames and answers their real time in seconds, or a
// negative time after SkipWithError; `frames`, when given, gets each frame's time.
double PlayStage(benchmark::State& state, Stage& stage, FrameTimes* frames = nullptr) {
    if (!stage.Error().empty()) {
        state.SkipWithError(stage.Error().c_str());
        return -1.0;
    }
    if (frames) {
        frames->seconds.assign(kStageFrames, 0.0);
        frames->opened.assign(kStageFrames, false);
    }
    const auto start = Clock::now();
    auto last = start;
    for (int frame = 0; frame < kStageFrames && stage.Error().empty(); ++frame) {
        const int opened = stage.Opened();
        stage.Frame();
        if (frames) {
            const auto now = Clock::now();
            frames->seconds[static_cast<size_t>(frame)] =
                std::chrono::duration<double>(now - last).count();
            frames->opened[static_cast<size_t>(frame)] = stage.Opened() != opened;
            last = now;
        }
    }
    if (!stage.Error().empty()) {
        state.SkipWithError(stage.Error().c_str());
        return -1.0;
    }
    const std::chrono::duration<double> spent = Clock::now() - start;
    return spent.count();
}

// The whole stage: 43,200 frames of "MainStage" from the content folder, played by the
// autopilot. The figure is the real
// time of those frames with profiling off; each iteration is a fresh stage.
void FullStage(benchmark::State& state) {
    double seconds = 0.0;
    double zombies = 0.0;
    double freePlay = 0.0;
    double reopened = 0.0;
    double largest = 0.0;
    double largestPlayed = 0.0;
    double p99 = 0.0;
    FrameTimes frames;
    std::vector<double> played;
    for (auto _ : state) {
        Stage stage(false);
        const double spent = PlayStage(state, stage, &frames);
        if (spent < 0.0)
            return;
        // The largest frame, the largest of those at whose end no scene opened, and the one
        // that 99 in 100 frames stay within (each frame is the frame and the autopilot's tick).
        played.clear();
        for (size_t f = 0; f < frames.seconds.size(); ++f)
            if (!frames.opened[f])
                played.push_back(frames.seconds[f]);
        largestPlayed = std::max(largestPlayed, *std::max_element(played.begin(), played.end()));
        auto& all = frames.seconds;
        const auto rank = all.begin() + static_cast<std::ptrdiff_t>(all.size() * 99 / 100);
        std::nth_element(all.begin(), rank, all.end());
        p99 = std::max(p99, *rank);
        largest = std::max(largest, *std::max_element(rank, all.end()));
        seconds += spent;
        state.SetIterationTime(spent);
        zombies += static_cast<double>(stage.Zombies());
        freePlay += static_cast<double>(stage.FreePlayFrames()) / kStageFrames;
        reopened += stage.Reopened();
    }
    const auto runs = static_cast<double>(state.iterations());
    const double stageSeconds = seconds / runs;
    state.counters["stage_s"] = stageSeconds;
    state.counters["speedup"] = kStageSeconds / stageSeconds;
    state.counters["frame_us"] = stageSeconds * 1e6 / kStageFrames;
    state.counters["zombies_at_end"] = zombies / runs;
    state.counters["free_play_pct"] = 100.0 * freePlay / runs;
    state.counters["stages_reopened"] = reopened / runs;
    state.counters["largest_frame_us"] = largest * 1e6;
    state.counters["largest_played_frame_us"] = largestPlayed * 1e6;
    state.counters["p99_frame_us"] = p99 * 1e6;
}

// The same stage with the runtime's frame profile on: where the frame time goes, as a share of
// the profiled time and in microseconds per frame for each account. Its own figure, beside
// FullStage's, is what the profiling costs.
void FullStageSplit(benchmark::State& state) {
    engine::FrameProfile split;
    for (auto _ : state) {
        Stage stage(true);
        const double spent = PlayStage(state, stage);
        if (spent < 0.0)
            return;
        state.SetIterationTime(spent);
        const engine::FrameProfile& p = stage.runtime().Profile();
        for (size_t a = 0; a < split.ns.size(); ++a)
            split.ns[a] += p.ns[a];
        split.frames += p.frames;
    }
    const double total = static_cast<double>(split.TotalNs());
    state.counters["frames"] = static_cast<double>(split.frames);
    for (int a = 0; a < engine::FrameProfile::kAccounts; ++a) {
        const auto account = static_cast<engine::FrameProfile::Account>(a);
        const double ns = static_cast<double>(split.Ns(account));
        const std::string name = engine::FrameProfile::Name(account);
        state.counters[name + "_pct"] = total > 0.0 ? 100.0 * ns / total : 0.0;
        state.counters[name + "_us"] =
            split.frames > 0 ? ns * 1e-3 / static_cast<double>(split.frames) : 0.0;
    }
}

// The same stage with the view made every frame, as `mirewind play --web` or a recording makes
// it: the figure is the viewed stage's real time; the floor, the stage without the view, is
// played again in the same iteration so both see the machine alike. The view's stream is
// reported as bytes per second of game time (its deltas; the first, full frame apart).
void FullStageView(benchmark::State& state) {
    double viewed = 0.0;
    double plain = 0.0;
    double firstFrame = 0.0;
    double deltaBytes = 0.0;
    double inside = 0.0;
    for (auto _ : state) {
        Stage without(false);
        const double floor = PlayStage(state, without);
        if (floor < 0.0)
            return;
        Stage with(false, true);
        const double spent = PlayStage(state, with);
        if (spent < 0.0)
            return;
        state.SetIterationTime(spent);
        viewed += spent;
        plain += floor;
        firstFrame += static_cast<double>(with.FirstFrameBytes());
        deltaBytes += static_cast<double>(with.DeltaBytes());
        inside += with.ViewSeconds();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["stage_s"] = viewed / runs;
    state.counters["floor_stage_s"] = plain / runs;
    state.counters["frame_us"] = viewed / runs * 1e6 / kStageFrames;
    state.counters["floor_frame_us"] = plain / runs * 1e6 / kStageFrames;
    state.counters["view_frame_us"] = (viewed - plain) / runs * 1e6 / kStageFrames;
    state.counters["inside_view_us"] = inside / runs * 1e6 / kStageFrames;
    state.counters["overhead_pct"] = plain > 0.0 ? 100.0 * (viewed - plain) / plain : 0.0;
    state.counters["first_frame_bytes"] = firstFrame / runs;
    state.counters["bytes_per_s"] = deltaBytes / runs / kStageSeconds;
}

BENCHMARK(FullStage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FullStageSplit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FullStageView)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirewind::bench
