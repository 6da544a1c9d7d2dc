#pragma once

#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/ButtonBinding.h"
#include "platform/framework/Action.h"

namespace mirewind::framework {

// Calls an operation by name on the components of an object, as a message: every
// component of the object that has the operation receives it, with the argument that
// `argumentKind` picks, or the value of the running list's parameter `argumentParameterID`.
// A call nobody receives is logged.
class ActionCallOperation : public Action {
    MW_REFLECTED(ActionCallOperation, Action)
  public:
    engine::Ref<engine::GameObject> target;
    int parameterID = -1;
    int constantID = 0;
    std::string operation;
    engine::ButtonArgument argumentKind = engine::ButtonArgument::None;
    int intArgument = 0;
    float floatArgument = 0.0f;
    bool boolArgument = false;
    std::string stringArgument;
    engine::Ref<engine::GameObject> objectArgument;
    // A parameter of the running list whose value is the argument; -1 for none.
    int argumentParameterID = -1;

    void AssignValues(const std::vector<ActionParameter>& parameters) override;
    float Run() override;

  private:
    engine::Value Argument() const;

    engine::Ref<engine::GameObject> resolved_;
    std::optional<engine::Value> fromList_;
};

}  // namespace mirewind::framework
