/*
 * Runs action lists step by step before each frame, waiting as the steps ask and following the
 * outcomes of checks. Starting a list makes a ListRun and advances it at once; Update carries on
 * with it in later frames until Finish marks it ended. Steps the list does not wait for go on in
 * its background, and in detached_ once the list has ended. Lists started from a running step
 * share its family, whose work per frame is limited. Steps may start, skip or stop lists while
 * they run, so the busy, skipping and finished flags put changes off until the step has returned.
 */
#include "platform/framework/ActionRunner.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/StateHandler.h"

namespace mirewind::framework {

namespace {

// Game time is a sum of float frame times: a wait that should end on a frame may miss it by
// a rounding error.
constexpr double kTimeEpsilon = 1e-5;

// An asset's steps refer to nothing inside a hierarchy being copied: references stay as
// they are.
class SameObjects : public engine::CopyContext {
  public:
    engine::GameObject* Map(engine::GameObject* source) override { return source; }
};

// Makes a new step of the same type for an asset run and copies the fields over. Null when the
// type cannot be created; the run then passes over that step as an empty one.
std::shared_ptr<Action> CopyStep(const Action& step) {
    auto copy = std::static_pointer_cast<Action>(step.Type().Create());
    if (!copy)
        return nullptr;
    SameObjects same;
    engine::CopyFields(step.Type(), step, *copy, same);
    return copy;
}

}  // namespace

// The system calls back into this object, so it must be removed before the runner goes.
ActionRunner::ActionRunner(engine::Runtime& runtime) : runtime_(runtime) {
    system_ = runtime_.AddSystem(
        engine::Runtime::Phase::BeforeFrame, [this] { Update(); }, engine::FrameProfile::Routines);
}

ActionRunner::~ActionRunner() {
    runtime_.RemoveSystem(system_);
}

double ActionRunner::Now() const {
    return runtime_.GetTime().GameTime();
}

// A cutscene's run works on the cutscene's own steps, which is why Run refuses to start one that
// is still running.
std::shared_ptr<ActionRunner::ListRun> ActionRunner::MakeRun(
    Cutscene& cutscene, const std::vector<ActionParameter>& values) {
    auto run = std::make_shared<ListRun>();
    run->name = "cutscene \"" + cutscene.gameObject().Path() + "\"";
    run->fromCutscene = true;
    run->cutscene = engine::Ref<Cutscene>(&cutscene);
    run->parameters = cutscene.ParametersForRun(values, run->name);
    run->blocking = cutscene.BlocksGameplay();
    return run;
}

std::shared_ptr<ActionRunner::ListRun> ActionRunner::MakeRun(
    const ActionListAsset& asset, const std::vector<ActionParameter>& values) {
    auto run = std::make_shared<ListRun>();
    run->name = "asset \"" + asset.name + "\"";
    run->asset = &asset;
    run->ownSteps.reserve(asset.actions.size());
    // Empty steps keep their place, since jumps name steps by index.
    for (const auto& step : asset.actions)
        run->ownSteps.push_back(step ? CopyStep(*step) : nullptr);
    run->parameters = asset.ParametersForRun(values, run->name);
    run->blocking = asset.BlocksGameplay();
    return run;
}

ActionRunner::RunId ActionRunner::Run(Cutscene& cutscene,
                                      const std::vector<ActionParameter>& values) {
    if (cutscene.IsDestroyed()) {
        engine::Log::Warning("a destroyed cutscene cannot run");
        return 0;
    }
    // The caller gets the ID of the run already going; the new values are not used.
    if (ListRun* running = Find(cutscene)) {
        engine::Log::Warning("{} is running already; it is not started again", running->name);
        return running->id;
    }
    return Start(MakeRun(cutscene, values));
}

ActionRunner::RunId ActionRunner::Run(const ActionListAsset& asset,
                                      const std::vector<ActionParameter>& values) {
    return Start(MakeRun(asset, values));
}

ActionRunner::RunId ActionRunner::RunSkipped(Cutscene& cutscene,
                                             const std::vector<ActionParameter>& values) {
    if (cutscene.IsDestroyed()) {
        engine::Log::Warning("a destroyed cutscene cannot run");
        return 0;
    }
    // A cutscene already running is skipped from where it stands, with the parameters it was
    // started with.
    if (ListRun* running = Find(cutscene)) {
        SkipRest(*running);
        return running->id;
    }
    auto run = MakeRun(cutscene, values);
    run->skipping = true;
    return Start(run);
}

ActionRunner::RunId ActionRunner::RunSkipped(const ActionListAsset& asset,
                                             const std::vector<ActionParameter>& values) {
    auto run = MakeRun(asset, values);
    run->skipping = true;
    return Start(run);
}

ActionRunner::RunId ActionRunner::RunAsset(const ActionListAsset* asset,
                                           engine::GameObject* firstParameter) {
    if (!asset) {
        engine::Log::Warning("no action-list asset to run");
        return 0;
    }
    std::vector<ActionParameter> values;
    if (asset->parameters.empty() ||
        asset->parameters.front().parameterType != ParameterType::GameObject) {
        engine::Log::Warning(
            "asset \"{}\" has no object parameter first; it runs without the object", asset->name);
    } else {
        values.push_back(
            ActionParameter::OfObject(firstParameter, asset->parameters.front().EffectiveId(0)));
    }
    return Run(*asset, values);
}

// Enters the run in runs_ and works through it until its first wait, so a short list may have
// ended before its ID is returned.
ActionRunner::RunId ActionRunner::Start(const std::shared_ptr<ListRun>& run) {
    ++startsEver_;
    // Keeps only the latest starts, dropping the oldest.
    if (starts_.size() >= kStartLogLimit)
        starts_.pop_front();
    starts_.push_back({run->fromCutscene && run->cutscene ? run->cutscene->gameObject().Path() : "",
                       run->asset ? run->asset->name : "", run->parameters, run->skipping});
    run->id = nextId_++;
    // A list started from a step joins the family of that step's list; one started from outside
    // founds a family under its own ID. That way lists that start each other in a circle share one
    // work count.
    run->family = currentFamily_ != 0 ? currentFamily_ : run->id;
    runs_.push_back(run);
    // The start itself counts as work. When it goes over the limit, the family has been stopped,
    // this run with it.
    if (!Spend(*run)) {
        UpdateState();
        return run->id;
    }
    UpdateState();
    // Starting a list from a step nests these calls on the stack. Past the limit the run stays in
    // runs_ unstarted, and Update takes it up in the next frame, also when it is to be skipped.
    if (depth_ >= kMaxNesting) {
        // Once for a family: lists that multiply reach this depth thousands of times.
        if (std::exchange(nestingWarnedFamily_, run->family) != run->family)
            engine::Log::Warning(
                "{} is started {} lists deep without a wait; it begins in the next frame",
                run->name, depth_);
        return run->id;
    }
    ++depth_;
    if (run->skipping)
        SkipRest(*run);
    else
        Advance(*run);
    --depth_;
    return run->id;
}

// Null when the cutscene is gone, which its callers treat as the end of the list. The pointer
// leads into the cutscene or the run, so Advance and SkipRest fetch it anew for every step.
const std::vector<std::shared_ptr<Action>>* ActionRunner::Steps(const ListRun& run) const {
    if (!run.fromCutscene)
        return &run.ownSteps;
    Cutscene* cutscene = run.cutscene.Get();
    return cutscene ? &cutscene->actions : nullptr;
}

std::shared_ptr<void> ActionRunner::KeepOwner(const ListRun& run) const {
    // A step may destroy the cutscene it belongs to; its steps must outlive the call.
    Cutscene* cutscene = run.cutscene.Get();
    return cutscene ? std::shared_ptr<void>(cutscene->shared_from_this()) : nullptr;
}

// Prepares a step for its first run. A step object can still be running from before when a check
// jumps back to it, or when its cutscene is run again after ending.
void ActionRunner::Enter(ListRun& run, Action& step) {
    // The step starts afresh: an earlier pass through it that still runs beside a list is
    // brought to its end first.
    auto finishEarlier = [&step](std::vector<Background>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].step.get() == &step) {
                // Held and taken out of the list before Skip, which may itself change the list or
                // drop the last other reference to the step.
                auto held = list[i].step;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                held->Skip();
                return;
            }
        }
    };
    finishEarlier(run.background);
    finishEarlier(detached_);
    step.isRunning = false;
    step.SetRuntime(runtime_);
    // Must come after the earlier pass is finished, which still works with its own values.
    step.AssignValues(run.parameters);
    run.entered = true;
}

void ActionRunner::Next(ListRun& run) {
    ++run.index;
    run.entered = false;
    run.waiting = false;
}

// Runs steps until one asks for a wait, the list ends or a limit is reached. A call made while a
// step of this run is in hand returns at once.
void ActionRunner::Advance(ListRun& run) {
    if (run.finished || run.busy)
        return;
    run.busy = true;
    const RunId outerFamily = std::exchange(currentFamily_, run.family);
    const double now = Now();
    int budget = kMaxStepsPerFrame;
    while (!run.finished) {
        // Set when a step skipped its own list. SkipRest does nothing on a busy run, so the flag
        // and the family are given back first.
        if (run.skipping) {
            run.busy = false;
            currentFamily_ = outerFamily;
            SkipRest(run);
            return;
        }
        const auto* steps = Steps(run);
        if (!steps || run.index >= steps->size()) {
            Finish(run);
            break;
        }
        // With resumeAt at 2.0 and the clock at 1.999995, the tolerance of 0.00001 lets the step
        // run now instead of a frame late.
        if (run.waiting && now + kTimeEpsilon < run.resumeAt)
            break;
        // Stops a list that loops without waiting from holding up the frame. Its place is kept,
        // and the warning comes once for a run.
        if (budget-- == 0) {
            if (!run.warnedRunaway)
                engine::Log::Warning(
                    "{} ran {} steps in one frame without waiting; it goes on in the next frame",
                    run.name, kMaxStepsPerFrame);
            run.warnedRunaway = true;
            break;
        }
        // When this fails, the whole family has been finished, including this run.
        if (!Spend(run))
            break;
        std::shared_ptr<Action> step = (*steps)[run.index];
        if (!step) {
            engine::Log::Warning("{}: step {} is empty and passed over", run.name, run.index);
            Next(run);
            continue;
        }
        auto owner = KeepOwner(run);
        // A step that comes back from a wait is already entered, so its values are not assigned a
        // second time.
        if (!run.entered)
            Enter(run, *step);
        const float wait = step->Run();
        // The step may have stopped its own list, or a list it started may have used up the
        // family's work. Its answer no longer matters then.
        if (run.finished)
            break;
        if (wait > 0.0f) {
            if (step->IsCheck() || step->willWait) {
                // Going round the loop again, instead of leaving it, lets a skip asked for by this
                // step take effect at once. Otherwise the wait check ends the loop: the default
                // pause of 0.0001 is longer than the tolerance, so a polling step waits for a
                // later frame.
                run.waiting = true;
                run.resumeAt = now + wait;
                continue;
            }
            // The list goes on to the next step, while this one is run again from the background
            // when its time comes.
            run.background.push_back({step, now + wait, run.fromCutscene, run.cutscene});
            Next(run);
            continue;
        }
        // Cleared before the outcome is followed, so that a jump back to this same step enters it
        // afresh.
        run.entered = false;
        run.waiting = false;
        if (step->IsCheck())
            Follow(run, step->CheckCondition() ? step->onTrue : step->onFalse);
        else
            Next(run);
    }
    run.busy = false;
    currentFamily_ = outerFamily;
}

// Ends the list without waiting: background steps are skipped first, since they began earlier,
// then the rest in order. Checks are still answered and followed, so the path through the list is
// the one its conditions choose.
void ActionRunner::SkipRest(ListRun& run) {
    if (run.finished)
        return;
    run.skipping = true;
    // A step that skips its own list is still in hand: the list is skipped once it returns.
    if (run.busy)
        return;
    run.busy = true;
    const RunId outerFamily = std::exchange(currentFamily_, run.family);
    // Moved out first, since a step's Skip may reach back into this run and change its background.
    auto background = std::move(run.background);
    run.background.clear();
    for (auto& b : background)
        b.step->Skip();
    int budget = kMaxStepsPerFrame;
    while (!run.finished) {
        const auto* steps = Steps(run);
        if (!steps || run.index >= steps->size()) {
            Finish(run);
            break;
        }
        // A skip has no later frame to go on in, so a list that loops forever is ended here
        // instead of being paused.
        if (budget-- == 0) {
            engine::Log::Warning("skipping {} went past {} steps; it is stopped", run.name,
                                 kMaxStepsPerFrame);
            Finish(run);
            break;
        }
        if (!Spend(run))
            break;
        std::shared_ptr<Action> step = (*steps)[run.index];
        if (!step) {
            Next(run);
            continue;
        }
        auto owner = KeepOwner(run);
        // A step that was waiting when the skip came is already entered and keeps its values; the
        // later ones are entered first, so Skip has its parameters to work with.
        if (!run.entered)
            Enter(run, *step);
        step->Skip();
        if (run.finished)
            break;
        run.entered = false;
        run.waiting = false;
        if (step->IsCheck())
            Follow(run, step->CheckCondition() ? step->onTrue : step->onFalse);
        else
            Next(run);
    }
    run.busy = false;
    currentFamily_ = outerFamily;
}

// Moves the run on after a check. The outcome is part of the step, which the caller holds on to
// while this runs.
void ActionRunner::Follow(ListRun& run, const StepOutcome& outcome) {
    const auto* steps = Steps(run);
    switch (outcome.kind) {
        case StepOutcomeKind::Continue:
            Next(run);
            return;
        case StepOutcomeKind::Stop:
            Finish(run);
            return;
        case StepOutcomeKind::JumpTo:
            // A target outside the list ends it. Jumping to step 4 of a list of four fails, as the
            // last index is 3.
            if (!steps || outcome.stepIndex < 0 ||
                static_cast<size_t>(outcome.stepIndex) >= steps->size()) {
                engine::Log::Warning(
                    "{}: step {} jumps to step {}, which is not in the list; the "
                    "list ends",
                    run.name, run.index, outcome.stepIndex);
                Finish(run);
                return;
            }
            run.index = static_cast<size_t>(outcome.stepIndex);
            run.entered = false;
            run.waiting = false;
            return;
        case StepOutcomeKind::RunList: {
            const bool skipping = run.skipping;
            const size_t from = run.index;
            // Finished before the next list starts, so that a cutscene may lead to itself: Run
            // would refuse it while it was still running. The skipping state is handed on, so a
            // chain of lists is skipped as a whole.
            Finish(run);
            // A cutscene goes before an asset when both are set.
            if (Cutscene* cutscene = outcome.cutscene.Get()) {
                if (skipping)
                    RunSkipped(*cutscene);
                else
                    Run(*cutscene);
            } else if (outcome.asset) {
                if (skipping)
                    RunSkipped(*outcome.asset);
                else
                    Run(*outcome.asset);
            } else {
                engine::Log::Warning("{}: step {} leads to another list, but none is set", run.name,
                                     from);
            }
            return;
        }
    }
}

// Ends a run but leaves it in runs_, which callers may be walking through; Update removes it
// later. Calling it twice does no harm.
void ActionRunner::Finish(ListRun& run) {
    if (run.finished)
        return;
    run.finished = true;
    // Background steps outlive their list and are run on by RunDetached.
    for (auto& b : run.background)
        detached_.push_back(std::move(b));
    run.background.clear();
    // Play is given back at once when this was the last blocking run.
    UpdateState();
}

// Counts one start or step against the family and answers whether it may go on. The counts begin
// again when the frame number changes.
bool ActionRunner::Spend(ListRun& run) {
    const std::int64_t frame = runtime_.GetTime().FrameCount();
    if (frame != workFrame_) {
        workFrame_ = frame;
        familyWork_.clear();
    }
    if (++familyWork_[run.family] <= kMaxWorkPerFrame)
        return true;
    StopFamily(run.family);
    return false;
}

void ActionRunner::StopFamily(RunId family) {
    std::vector<std::string> named;
    // A copy that also keeps the runs alive, so runs_ may change while they are finished.
    const auto snapshot = runs_;
    for (const auto& run : snapshot) {
        if (run->family != family || run->finished)
            continue;
        // A list that started itself many times is reported once by name instead of once for every
        // run.
        if (std::find(named.begin(), named.end(), run->name) == named.end()) {
            engine::Log::Error(
                "{} is stopped: the action lists went past {} starts and steps in one frame",
                run->name, kMaxWorkPerFrame);
            named.push_back(run->name);
        }
        Finish(*run);
    }
}

// Runs the background steps whose time has come. The run counts as busy meanwhile, so a step that
// skips its own list only sets the flag, and the Advance that follows in Update does the skipping.
void ActionRunner::RunBackground(ListRun& run) {
    if (run.background.empty())
        return;
    const double now = Now();
    const bool wasBusy = run.busy;
    run.busy = true;
    const RunId outerFamily = std::exchange(currentFamily_, run.family);
    auto pending = std::move(run.background);
    run.background.clear();
    std::vector<Background> still;
    for (auto& b : pending) {
        // Once the run has ended or is to be skipped, the remaining steps are kept as they are for
        // detached_ or SkipRest to deal with.
        if (run.finished || run.skipping || now + kTimeEpsilon < b.resumeAt) {
            still.push_back(std::move(b));
            continue;
        }
        const float wait = b.step->Run();
        if (wait > 0.0f) {
            b.resumeAt = now + wait;
            still.push_back(std::move(b));
        }
    }
    run.busy = wasBusy;
    currentFamily_ = outerFamily;
    // Steps that began meanwhile come after those that were running.
    for (auto& b : run.background)
        still.push_back(std::move(b));
    run.background.clear();
    // When a step ended the run, Finish saw only the steps added meanwhile; those held here must
    // be detached as well.
    if (run.finished)
        for (auto& b : still)
            detached_.push_back(std::move(b));
    else
        run.background = std::move(still);
}

void ActionRunner::RunDetached() {
    if (detached_.empty())
        return;
    const double now = Now();
    // Steps detached while these run join after those that wait on.
    std::swap(detachedRunning_, detached_);
    // The three vectors trade places from frame to frame, so their room is used again.
    detachedKept_.clear();
    for (auto& b : detachedRunning_) {
        // A cutscene's steps go with its object.
        if (b.fromCutscene && !b.cutscene)
            continue;
        // Not due yet: kept with its time unchanged.
        if (now + kTimeEpsilon < b.resumeAt) {
            detachedKept_.push_back(std::move(b));
            continue;
        }
        const float wait = b.step->Run();
        if (wait > 0.0f) {
            b.resumeAt = now + wait;
            detachedKept_.push_back(std::move(b));
        }
    }
    // These came in through Finish while the loop ran and are first looked at in the next frame.
    for (auto& b : detached_)
        detachedKept_.push_back(std::move(b));
    detached_.clear();
    std::swap(detached_, detachedKept_);
    detachedRunning_.clear();
}

// One frame of work. The copy in updating_ keeps its runs alive and unaffected by starts that add
// to runs_.
void ActionRunner::Update() {
    // The runs a step starts meanwhile wait for the next frame.
    updating_.assign(runs_.begin(), runs_.end());
    for (const auto& run : updating_) {
        if (run->finished)
            continue;
        // The cutscene has been destroyed, so there are no steps left to go on with.
        if (run->fromCutscene && !run->cutscene) {
            Finish(*run);
            continue;
        }
        // Background steps come before the list's own next step, as they began earlier.
        RunBackground(*run);
        Advance(*run);
    }
    updating_.clear();
    RunDetached();
    // Finished runs are removed only after the loops are done. Until then a ListRun pointer from
    // Find stays good.
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                               [](const std::shared_ptr<ListRun>& r) { return r->finished; }),
                runs_.end());
    UpdateState();
}

// Called after starts and ends, so the cutscene state changes with them and not just once a frame.
void ActionRunner::UpdateState() {
    runtime_.Service<StateHandler>().SetCutsceneRunning(IsBlocking());
}

// Finished runs are not found, though they may still be in runs_.
ActionRunner::ListRun* ActionRunner::Find(RunId id) const {
    for (const auto& run : runs_)
        if (run->id == id && !run->finished)
            return run.get();
    return nullptr;
}

ActionRunner::ListRun* ActionRunner::Find(const Cutscene& cutscene) const {
    // By identity, not through the handle: a cutscene being destroyed still finds its run.
    for (const auto& run : runs_)
        if (!run->finished && run->fromCutscene && run->cutscene.Weak().lock().get() == &cutscene)
            return run.get();
    return nullptr;
}

// 0 is what Run answers when it starts nothing, so it never counts as running.
bool ActionRunner::IsRunning(RunId run) const {
    return run != 0 && Find(run) != nullptr;
}

bool ActionRunner::IsRunning(const Cutscene& cutscene) const {
    return Find(cutscene) != nullptr;
}

bool ActionRunner::IsRunning(const ActionListAsset& asset) const {
    for (const auto& run : runs_)
        if (!run->finished && run->asset == &asset)
            return true;
    return false;
}

void ActionRunner::Skip(RunId id) {
    if (ListRun* run = Find(id))
        SkipRest(*run);
}

void ActionRunner::Skip(const Cutscene& cutscene) {
    if (ListRun* run = Find(cutscene))
        SkipRest(*run);
}

// Several runs of one asset may be going on, so all of them are skipped. The copy is needed
// because skipping may start lists, which adds to runs_.
void ActionRunner::Skip(const ActionListAsset& asset) {
    const auto snapshot = runs_;
    for (const auto& run : snapshot)
        if (run->asset == &asset)
            SkipRest(*run);
}

// Lists running in the background of play go on. A list that a skipped one leads to is started as
// skipped too.
void ActionRunner::SkipBlocking() {
    const auto snapshot = runs_;
    for (const auto& run : snapshot)
        if (run->blocking)
            SkipRest(*run);
}

// Unlike Skip, this does not bring the step in hand to its end: it is not run again, and later
// steps are never reached. Background steps still go on detached.
void ActionRunner::Stop(RunId id) {
    if (ListRun* run = Find(id))
        Finish(*run);
}

void ActionRunner::Stop(const Cutscene& cutscene) {
    if (ListRun* run = Find(cutscene))
        Finish(*run);
}

// One unfinished blocking run is enough, so overlapping cutscenes hold the state until the last of
// them ends.
bool ActionRunner::IsBlocking() const {
    for (const auto& run : runs_)
        if (!run->finished && run->blocking)
            return true;
    return false;
}

// Counts unfinished runs only, since ended ones stay in runs_ until Update clears them.
size_t ActionRunner::RunningCount() const {
    size_t n = 0;
    for (const auto& run : runs_)
        if (!run->finished)
            ++n;
    return n;
}

}  // namespace mirewind::framework
