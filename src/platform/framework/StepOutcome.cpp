/*
 * Builds the outcomes a check step can answer with and registers their fields for reflection. Each
 * factory sets the kind and only the data that kind uses, leaving the rest at its defaults.
 */
#include "platform/framework/StepOutcome.h"

#include <utility>

#include "platform/engine/Registry.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/Cutscene.h"

namespace mirewind::framework {

MW_REGISTER(StepOutcome) {
    type.Field("kind", &StepOutcome::kind)
        .Field("stepIndex", &StepOutcome::stepIndex)
        .Field("cutscene", &StepOutcome::cutscene)
        .Field("asset", &StepOutcome::asset);
}

StepOutcome StepOutcome::Continue() {
    return {};
}

StepOutcome StepOutcome::Stop() {
    StepOutcome o;
    o.kind = StepOutcomeKind::Stop;
    return o;
}

StepOutcome StepOutcome::JumpTo(int stepIndex) {
    StepOutcome o;
    o.kind = StepOutcomeKind::JumpTo;
    o.stepIndex = stepIndex;
    return o;
}

StepOutcome StepOutcome::RunCutscene(Cutscene* cutscene) {
    StepOutcome o;
    o.kind = StepOutcomeKind::RunList;
    o.cutscene = engine::Ref<Cutscene>(cutscene);
    return o;
}

StepOutcome StepOutcome::RunAsset(std::shared_ptr<ActionListAsset> asset) {
    StepOutcome o;
    // Shares its kind with RunCutscene; leaving `cutscene` empty is what makes the asset the
    // chosen list, since a set cutscene takes precedence.
    o.kind = StepOutcomeKind::RunList;
    o.asset = std::move(asset);
    return o;
}

}  // namespace mirewind::framework
