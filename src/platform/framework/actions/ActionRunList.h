#pragma once

#include <memory>
#include <vector>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"

namespace mirewind::framework {

enum class RunListSource { Cutscene, Asset };

// Runs a cutscene or an action-list asset with `parameters` as its values. With willWait
// the list that runs this step waits until the other one has finished; without, it goes on
// at once. Skipped, it skips the other list too (starting it skipped if it had not begun).
class ActionRunList : public Action {
    MW_REFLECTED(ActionRunList, Action)
  public:
    RunListSource source = RunListSource::Cutscene;
    // The cutscene, or the object carrying it by list parameter or constant ID.
    engine::Ref<Cutscene> cutscene;
    int parameterID = -1;
    int constantID = 0;
    std::shared_ptr<ActionListAsset> asset;
    std::vector<ActionParameter> parameters;

    void AssignValues(const std::vector<ActionParameter>& parameters) override;
    float Run() override;
    void Skip() override;

  private:
    ActionRunner::RunId Start(bool skipped);

    engine::Ref<Cutscene> resolved_;
    ActionRunner::RunId run_ = 0;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::RunListSource, "Cutscene", "Asset");
