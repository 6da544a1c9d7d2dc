#pragma once

#include <string>

#include "platform/framework/Action.h"

namespace mirewind::framework {

// Starts loading a scene through the scene changer; the list goes on at once. Skipped, it
// still changes the scene.
class ActionChangeScene : public Action {
    MW_REFLECTED(ActionChangeScene, Action)
  public:
    std::string sceneName;
    // A string parameter of the running list that replaces `sceneName`; -1 for none.
    int parameterID = -1;

    void AssignValues(const std::vector<ActionParameter>& parameters) override;
    float Run() override;

  private:
    std::string resolved_;
};

}  // namespace mirewind::framework
