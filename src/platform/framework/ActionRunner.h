#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"
#include "platform/framework/ActionParameter.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

class ActionListAsset;
class Cutscene;

// Runs action lists (a runtime service). A list starts at once: its steps run in the call
// that starts it until one asks to wait; from then on the runner takes it up again at the
// start of each frame (the BeforeFrame phase), in the order the lists were started, once
// the wait is over in game time.
//
// While any list that blocks gameplay runs, the game is in the cutscene state.
//
// Skipping a list calls Skip on its steps in order from the one in hand, steps still running
// beside the list first, and follows the branches of checks, all at once.
//
// A list that goes round without waiting is held to kMaxStepsPerFrame steps in a frame (with
// a warning) and goes on in the next; lists that start one another without waiting are
// started kMaxNesting deep at most in one call, the deeper ones begin in the next frame.
//
// Lists that start more lists than they finish (a list that starts itself twice) would still
// fill a frame without end. A run started from outside any list begins a family: the runs it
// starts, those they start, and so on, in that frame or deferred to a later one. A family
// holds kMaxWorkPerFrame list starts and steps of all its runs together in a frame; the
// family that goes past it is stopped whole, with an error naming its lists, and the frame
// ends. Other families go on: code that starts many lists of its own in a frame (a door
// opened thousands of times in a test) is bounded by that code.
class ActionRunner {
  public:
    using RunId = std::uint64_t;  // 0: no run
    static constexpr int kMaxStepsPerFrame = 1000;
    static constexpr int kMaxNesting = 32;
    static constexpr int kMaxWorkPerFrame = 10000;

    explicit ActionRunner(engine::Runtime& runtime);
    ~ActionRunner();
    ActionRunner(const ActionRunner&) = delete;
    ActionRunner& operator=(const ActionRunner&) = delete;

    // A list that was started: the cutscene's object path or the asset's name, and the
    // parameter values it ran with.
    struct Started {
        std::string cutscene;
        std::string asset;
        std::vector<ActionParameter> parameters;
        bool skipped = false;
    };
    // The most recent starts, oldest first; at most kStartLogLimit are kept.
    static constexpr size_t kStartLogLimit = 256;
    const std::deque<Started>& Starts() const { return starts_; }
    // How many lists were ever started, the dropped starts included.
    std::uint64_t StartsEver() const { return startsEver_; }

    // `values` are laid over the list's declared parameters (ActionList::ParametersForRun).
    // A cutscene that is running already is not started again: the answer is its run.
    RunId Run(Cutscene& cutscene, const std::vector<ActionParameter>& values = {});
    RunId Run(const ActionListAsset& asset, const std::vector<ActionParameter>& values = {});
    // Starts a list and skips it straight away: every step's Skip, none of its Run.
    RunId RunSkipped(Cutscene& cutscene, const std::vector<ActionParameter>& values = {});
    RunId RunSkipped(const ActionListAsset& asset, const std::vector<ActionParameter>& values = {});
    // Runs `asset` with `firstParameter` as the value of its first parameter, which must be an
    // object parameter (else the asset runs without it, after a warning).
    RunId RunAsset(const ActionListAsset* asset, engine::GameObject* firstParameter);

    bool IsRunning(RunId run) const;
    bool IsRunning(const Cutscene& cutscene) const;
    bool IsRunning(const ActionListAsset& asset) const;
    void Skip(RunId run);
    void Skip(const Cutscene& cutscene);
    // Every run of the asset.
    void Skip(const ActionListAsset& asset);
    // Every list that blocks gameplay: what the player's skip does.
    void SkipBlocking();
    // Ends a run where it is, without skipping its remaining steps.
    void Stop(RunId run);
    void Stop(const Cutscene& cutscene);

    bool IsBlocking() const;
    size_t RunningCount() const;

    // The frame's pass; the runtime calls it.
    void Update();

  private:
    struct Background {
        std::shared_ptr<Action> step;
        double resumeAt = 0.0;
        bool fromCutscene = false;
        engine::Ref<Cutscene> cutscene;
    };
    std::deque<Started> starts_;
    std::uint64_t startsEver_ = 0;

    struct ListRun {
        RunId id = 0;
        std::string name;
        bool fromCutscene = false;
        engine::Ref<Cutscene> cutscene;
        // Identifies the asset run; never followed, the run has its own copy of the steps.
        const ActionListAsset* asset = nullptr;
        std::vector<std::shared_ptr<Action>> ownSteps;
        std::vector<ActionParameter> parameters;
        bool blocking = true;
        size_t index = 0;
        bool entered = false;
        bool waiting = false;
        double resumeAt = 0.0;
        bool skipping = false;
        bool finished = false;
        bool busy = false;
        bool warnedRunaway = false;
        // The run that began the chain of starts this run came from (its own id when it was
        // started from outside any list).
        RunId family = 0;
        std::vector<Background> background;
    };

    std::shared_ptr<ListRun> MakeRun(Cutscene& cutscene,
                                     const std::vector<ActionParameter>& values);
    std::shared_ptr<ListRun> MakeRun(const ActionListAsset& asset,
                                     const std::vector<ActionParameter>& values);
    RunId Start(const std::shared_ptr<ListRun>& run);
    const std::vector<std::shared_ptr<Action>>* Steps(const ListRun& run) const;
    std::shared_ptr<void> KeepOwner(const ListRun& run) const;
    void Advance(ListRun& run);
    void SkipRest(ListRun& run);
    void Enter(ListRun& run, Action& step);
    void Next(ListRun& run);
    void Follow(ListRun& run, const StepOutcome& outcome);
    void Finish(ListRun& run);
    // Counts one start or step of `run` against its family's budget of the frame. Past it,
    // the family is stopped (the run with it) and the answer is false.
    bool Spend(ListRun& run);
    void StopFamily(RunId family);
    void RunBackground(ListRun& run);
    void RunDetached();
    void UpdateState();
    ListRun* Find(RunId id) const;
    ListRun* Find(const Cutscene& cutscene) const;
    double Now() const;

    engine::Runtime& runtime_;
    int system_ = 0;
    std::vector<std::shared_ptr<ListRun>> runs_;
    std::vector<Background> detached_;
    // Scratch of the frame's update, kept for its room: the runs the update began with, and the
    // detached steps being run and those that wait on.
    std::vector<std::shared_ptr<ListRun>> updating_;
    std::vector<Background> detachedRunning_;
    std::vector<Background> detachedKept_;
    RunId nextId_ = 1;
    int depth_ = 0;
    // The family of the run whose steps are in hand (0: none), and the frame's budget.
    RunId currentFamily_ = 0;
    std::int64_t workFrame_ = -1;
    std::unordered_map<RunId, int> familyWork_;
    RunId nestingWarnedFamily_ = 0;
};

}  // namespace mirewind::framework
