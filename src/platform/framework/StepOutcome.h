#pragma once

#include <memory>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Reflected.h"

namespace mirewind::framework {

class ActionListAsset;
class Cutscene;

enum class StepOutcomeKind { Continue, Stop, JumpTo, RunList };

// Where a check step's answer leads: on to the next step, the end of the list, the step at
// `stepIndex`, or another list (the cutscene if set, else the asset) in place of this one.
struct StepOutcome : engine::Reflected {
    MW_REFLECTED(StepOutcome, engine::Reflected)
  public:
    StepOutcomeKind kind = StepOutcomeKind::Continue;
    int stepIndex = 0;
    engine::Ref<Cutscene> cutscene;
    std::shared_ptr<ActionListAsset> asset;

    static StepOutcome Continue();
    static StepOutcome Stop();
    static StepOutcome JumpTo(int stepIndex);
    static StepOutcome RunCutscene(Cutscene* cutscene);
    static StepOutcome RunAsset(std::shared_ptr<ActionListAsset> asset);
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::StepOutcomeKind, "Continue", "Stop", "JumpTo", "RunList");
