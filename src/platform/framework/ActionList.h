#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Registry.h"
#include "platform/framework/Action.h"
#include "platform/framework/ActionParameter.h"

namespace mirewind::framework {

// PauseGameplay: while the list runs the game is in the cutscene state.
enum class ActionListType { PauseGameplay, RunInBackground };

// What a scene's cutscene and a shared action-list asset have in common: the steps, the
// parameters they may be run with, and whether running them blocks play.
class ActionList {
  public:
    std::vector<std::shared_ptr<Action>> actions;
    // Off: steps see no parameters, whatever the list is run with.
    bool useParameters = false;
    std::vector<ActionParameter> parameters;
    ActionListType actionListType = ActionListType::PauseGameplay;

    bool BlocksGameplay() const { return actionListType == ActionListType::PauseGameplay; }

    // The parameters one run gets: the declared ones, each replaced by the value in `values`
    // of the same ID and type. A value that fits no declared parameter, or values for a list
    // that does not use parameters, are logged under `listName` and left out.
    std::vector<ActionParameter> ParametersForRun(const std::vector<ActionParameter>& values,
                                                  std::string_view listName) const;

    // Registers the fields above on a type that derives from ActionList.
    template <typename T>
    static void DescribeFields(engine::TypeBuilder<T>& type) {
        type.Field("actions", &ActionList::actions)
            .Field("useParameters", &ActionList::useParameters)
            .Field("parameters", &ActionList::parameters)
            .Field("actionListType", &ActionList::actionListType);
    }

  protected:
    ActionList() = default;
    ~ActionList() = default;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::ActionListType, "PauseGameplay", "RunInBackground");
