#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "CountingAllocator.h"
#include "StageSetup.h"
#include "core/PlayerData.h"
#include "encounters/SpawnManager.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/view/View.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/StateHandler.h"
#include "platform/runner/ConsumableDatabase.h"
#include "platform/touch/TouchControls.h"
#include "platform/touch/TouchJoystick.h"

namespace mirewind::bench {
namespace {

constexpr const char* kStage = "MainStage";
// Long enough for the stage's start (its background cutscene, the switch to third person, the
// first path of every moving thing, the first text of every label) to be over.
constexpr int kWarmUpFrames = 600;
constexpr int kMeasuredFrames = 600;
// The walk: round a circle about the player's start, far from every zone, door and ghost, so
// nothing but free play happens while it is measured.
constexpr float kCircleRadius = 1.5f;
constexpr float kCircleSeconds = 8.0f;
constexpr float kWalkThrow = 0.5f;
// The shooting encounter's trigger zone; walking into it starts the encounter.
const glm::vec3 kEncounterZone(8.0f, 0.0f, -10.0f);
constexpr int kMaxWalkFrames = 60 * 60;
// After the encounter's start, until its zombies are out and pursuing.
constexpr int kEncounterSettleFrames = 300;

// The main stage as the game opens it, driven through the touch controls' third-person stick as
// a thumb drives it; no autopilot, so what is counted is the game's own frame.
class WalkedStage {
  public:
    WalkedStage() : runtime_(StageSettings(scratch_.path(), false)) {
        runner::ConsumableDatabase::ResetIndex();
        PlayerData::Forget();
        if (!runtime_.Scenes().LoadNow(kStage)) {
            error_ = "MainStage did not load";
            for (const auto& line : runtime_.Loader().LastErrors())
                error_ += ": " + line;
        }
    }

    const std::string& Error() const { return error_; }

    // Found once the stage has started; kept, so the measured frames look nothing up by name.
    bool FindControls() {
        stick_ = runtime_.Service<touch::TouchControls>().FindJoystick("Camera Third");
        if (!stick_.Get() || !runtime_.Service<framework::PlayerSlot>().Player()) {
            error_ = "MainStage has no third-person stick or no player";
            return false;
        }
        state_ = &runtime_.Service<framework::StateHandler>();
        return true;
    }

    // One frame: the thumb on the stick towards the target (through the frame's input record),
    // then the frame, then what a viewer reads of it.
    void Frame(const glm::vec3& target) {
        Steer(target);
        runtime_.Step();
        view_.Frame();
        if (state_ && state_->IsInGameplay())
            ++freePlay_;
        if (framework::Player* player = runtime_.Service<framework::PlayerSlot>().Player()) {
            const glm::vec3 now = player->Position();
            walked_ += glm::length(glm::vec2(now.x - last_.x, now.z - last_.z));
            last_ = now;
        }
    }

    // A point that goes round the circle about the start once every kCircleSeconds.
    void WalkRound(int frames) {
        for (int i = 0; i < frames; ++i) {
            const float turn = 6.2831853f * static_cast<float>(frame_++) / (60.0f * kCircleSeconds);
            Frame(glm::vec3(kCircleRadius * std::cos(turn), 0.0f, kCircleRadius * std::sin(turn)));
        }
    }

    // Walks into the encounter's zone; true once the encounter has brought the first-person
    // controls up.
    bool WalkIntoEncounter() {
        for (int i = 0; i < kMaxWalkFrames; ++i) {
            if (runtime_.Service<touch::TouchControls>().IsControlVisible("Camera First"))
                return true;
            Frame(kEncounterZone);
        }
        error_ = "the encounter did not start";
        return false;
    }

    void Stand(int frames) {
        if (touch::TouchJoystick* stick = stick_.Get())
            Input().Touch(stick->Id(), engine::TouchPhase::Up);
        for (int i = 0; i < frames; ++i) {
            runtime_.Step();
            view_.Frame();
            if (state_->IsInGameplay())
                ++freePlay_;
        }
    }

    bool InStage() { return runtime_.Scenes().ActiveSceneName() == kStage; }
    int FreePlayFrames() const { return freePlay_; }
    // The ground the player covered, in metres, since the last reset.
    float Walked() const { return walked_; }
    void ResetCounts() {
        freePlay_ = 0;
        walked_ = 0.0f;
    }
    size_t Zombies() { return runtime_.GetWorld().FindAllWithTag(SpawnManager::kZombieTag).size(); }

  private:
    engine::InputQueue& Input() { return runtime_.Service<engine::InputQueue>(); }

    void Steer(const glm::vec3& target) {
        touch::TouchJoystick* stick = stick_.Get();
        framework::Player* player = runtime_.Service<framework::PlayerSlot>().Player();
        if (!stick || !player)
            return;
        const glm::vec3 position = player->Position();
        const glm::vec2 offset(target.x - position.x, target.z - position.z);
        const float distance = glm::length(offset);
        if (distance < 0.05f) {
            Input().Touch(stick->Id(), engine::TouchPhase::Up);
            return;
        }
        Input().Touch(stick->Id(), engine::TouchPhase::Move, offset / distance * kWalkThrow);
    }

    ScratchFolder scratch_;
    engine::Runtime runtime_;
    engine::Ref<touch::TouchJoystick> stick_;
    engine::View view_{runtime_};
    framework::StateHandler* state_ = nullptr;
    std::string error_;
    int frame_ = 0;
    int freePlay_ = 0;
    float walked_ = 0.0f;
    glm::vec3 last_{0.0f};
};

// The counters of one measured stretch of frames, as told by the counting allocator.
void Report(benchmark::State& state, AllocationCount before, AllocationCount after, int frames,
            int freePlayFrames) {
    state.counters["frames"] = frames;
    state.counters["free_play_frames"] = freePlayFrames;
    state.counters["allocations_per_frame"] =
        static_cast<double>(after.allocations - before.allocations) / frames;
    state.counters["bytes_per_frame"] = static_cast<double>(after.bytes - before.bytes) / frames;
}

// Heap allocations of a steady free-play frame of "MainStage": the player walks round in third
// person, driven through the touch controls' stick, after a warm-up in which everything done for
// the first time is done. Every global operator new in the measured frames counts. The target is
// none at all.
void FreePlayAllocations(benchmark::State& state) {
    for (auto _ : state) {
        WalkedStage stage;
        if (!stage.Error().empty() || !stage.FindControls()) {
            state.SkipWithError(stage.Error().c_str());
            return;
        }
        stage.WalkRound(kWarmUpFrames);
        stage.ResetCounts();
        const AllocationCount before = AllocationsSoFar();
        stage.WalkRound(kMeasuredFrames);
        const AllocationCount after = AllocationsSoFar();
        if (!stage.InStage()) {
            state.SkipWithError("the scene changed while the frames were measured");
            return;
        }
        Report(state, before, after, kMeasuredFrames, stage.FreePlayFrames());
        state.counters["walked_m"] = stage.Walked();
    }
}

// The same count during the shooting encounter: the player walks into its zone, stands while
// the zombies come out and pursue; reported, no target.
void EncounterAllocations(benchmark::State& state) {
    for (auto _ : state) {
        WalkedStage stage;
        if (!stage.Error().empty() || !stage.FindControls()) {
            state.SkipWithError(stage.Error().c_str());
            return;
        }
        stage.WalkRound(kWarmUpFrames);
        if (!stage.WalkIntoEncounter()) {
            state.SkipWithError(stage.Error().c_str());
            return;
        }
        stage.Stand(kEncounterSettleFrames);
        stage.ResetCounts();
        const AllocationCount before = AllocationsSoFar();
        stage.Stand(kMeasuredFrames);
        const AllocationCount after = AllocationsSoFar();
        Report(state, before, after, kMeasuredFrames, stage.FreePlayFrames());
        state.counters["zombies"] = static_cast<double>(stage.Zombies());
    }
}

BENCHMARK(FreePlayAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EncounterAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirewind::bench
