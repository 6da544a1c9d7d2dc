/*
 * Settles which cutscene or asset to run, starts it through the action runner and, when told to
 * wait, polls it until it ends. AssignValues resolves the cutscene, Start launches the list and
 * hands back its run ID, and Run uses isRunning to tell its first call from the later polling
 * ones. Skip reads the same flag to choose between skipping the run in progress and starting one
 * already skipped.
 */
#include "platform/framework/actions/ActionRunList.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind::framework {

MW_REGISTER(ActionRunList) {
    type.Field("source", &ActionRunList::source)
        .Field("cutscene", &ActionRunList::cutscene)
        .Field("parameterID", &ActionRunList::parameterID)
        .Field("constantID", &ActionRunList::constantID)
        .Field("asset", &ActionRunList::asset)
        .Field("parameters", &ActionRunList::parameters)
        .Step("ActionList", "Run action list",
              "Runs a cutscene or an action-list asset, and waits for it or goes on.");
}

void ActionRunList::AssignValues(const std::vector<ActionParameter>& listParameters) {
    // Cleared first, so a cutscene from an earlier run is not used again when this one resolves
    // nothing.
    resolved_ = nullptr;
    if (source != RunListSource::Cutscene)
        return;
    Cutscene* own = cutscene.Get();
    engine::GameObject* object =
        AssignObject(listParameters, parameterID, constantID, own ? &own->gameObject() : nullptr);
    if (!object)
        return;
    // If the object is the one `own` sits on, `own` itself is kept: a component lookup could pick
    // another cutscene where an object carries several.
    Cutscene* found =
        object == (own ? &own->gameObject() : nullptr) ? own : object->GetComponent<Cutscene>();
    if (!found)
        engine::Log::Warning("Run action list: {} carries no cutscene", object->Path());
    resolved_ = engine::Ref<Cutscene>(found);
}

ActionRunner::RunId ActionRunList::Start(bool skipped) {
    auto& runner = runtime().Service<ActionRunner>();
    if (source == RunListSource::Asset) {
        if (!asset) {
            engine::Log::Warning("Run action list: no asset to run");
            // 0 is also the initial value of run_ and stands for no run started.
            return 0;
        }
        return skipped ? runner.RunSkipped(*asset, parameters) : runner.Run(*asset, parameters);
    }
    Cutscene* target = resolved_.Get();
    if (!target) {
        engine::Log::Warning("Run action list: no cutscene to run");
        return 0;
    }
    return skipped ? runner.RunSkipped(*target, parameters) : runner.Run(*target, parameters);
}

float ActionRunList::Run() {
    auto& runner = runtime().Service<ActionRunner>();
    if (!isRunning) {
        run_ = Start(false);
        // A list that is already over when Start returns needs no wait, even with willWait set.
        if (!willWait || !runner.IsRunning(run_))
            return 0.0f;
        isRunning = true;
        return kDefaultPauseTime;
    }
    if (runner.IsRunning(run_))
        return kDefaultPauseTime;
    isRunning = false;
    return 0.0f;
}

void ActionRunList::Skip() {
    auto& runner = runtime().Service<ActionRunner>();
    if (isRunning)
        runner.Skip(run_);
    else
        Start(true);
    isRunning = false;
}

}  // namespace mirewind::framework
