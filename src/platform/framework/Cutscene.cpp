/*
 * Ties a scene component to the ActionRunner service, which does the actual running: starting,
 * skipping, querying and stopping are passed on with the cutscene itself as the key. Skip,
 * IsRunning and OnDestroyed look the runner up with FindService and accept that there may be none.
 */
#include "platform/framework/Cutscene.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionRunner.h"

namespace mirewind::framework {

MW_REGISTER(Cutscene) {
    ActionList::DescribeFields(type);
    // Interact is overloaded, so the cast has to pick the version without arguments.
    type.Field("runOnStart", &Cutscene::runOnStart)
        .Operation("Interact", static_cast<void (Cutscene::*)()>(&Cutscene::Interact))
        .Operation("InteractWith", &Cutscene::InteractWith)
        .Operation("Skip", &Cutscene::Skip);
}

void Cutscene::Interact() {
    Interact({});
}

void Cutscene::Interact(const std::vector<ActionParameter>& values) {
    runtime().Service<ActionRunner>().Run(*this, values);
}

void Cutscene::InteractWith(engine::GameObject* object) {
    if (parameters.empty() || parameters.front().parameterType != ParameterType::GameObject) {
        engine::Log::Warning("cutscene {} has no object parameter first; run without the object",
                             gameObject().Path());
        Interact();
        return;
    }
    // The value takes the effective ID of the parameter at position 0, so that it stands for that
    // one when laid over the declared parameters.
    ActionParameter value = ActionParameter::OfObject(object, parameters.front().EffectiveId(0));
    Interact({value});
}

void Cutscene::Skip() {
    if (auto* runner = runtime().FindService<ActionRunner>())
        runner->Skip(*this);
}

bool Cutscene::IsRunning() const {
    if (!HasRuntime())
        return false;
    auto* runner = runtime().FindService<ActionRunner>();
    return runner && runner->IsRunning(*this);
}

void Cutscene::OnCreated() {
    // The runner adds itself to the frame; have it in place before any list needs it.
    runtime().Service<ActionRunner>();
}

void Cutscene::OnFirstEnabled() {
    if (runOnStart)
        Interact();
}

void Cutscene::OnDestroyed() {
    // When a run ends the services go before the world, so the runner may already be gone here.
    if (auto* runner = runtime().FindService<ActionRunner>())
        runner->Stop(*this);
}

}  // namespace mirewind::framework
