#pragma once

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/ButtonBinding.h"
#include "platform/framework/Action.h"

namespace mirewind::framework {

// Calls an operation by name on the components of an object, as a message: every
// component of the object that has the operation receives it, with the argument that
// `argumentKind` picks. A call nobody receives is logged.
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

    void AssignValues(const std::vector<ActionParameter>& parameters) override;
    float Run() override;

  private:
    engine::Value Argument() const;

    engine::Ref<engine::GameObject> resolved_;
};

}  // namespace mirewind::framework
