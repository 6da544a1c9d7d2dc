/*
 * Waits by answering the duration on the first call and 0 on the second, with `isRunning` telling
 * the two apart. For 2.5 seconds, Run gives 2.5, then 0, and is ready to start over.
 */
#include "platform/framework/actions/ActionWait.h"

#include "platform/engine/Registry.h"

namespace mirewind::framework {

MW_REGISTER(ActionWait) {
    type.Field("seconds", &ActionWait::seconds)
        .Field("parameterID", &ActionWait::parameterID)
        .Step("Engine", "Wait", "Waits a number of seconds of game time.");
}

void ActionWait::AssignValues(const std::vector<ActionParameter>& parameters) {
    duration_ = AssignFloat(parameters, parameterID, seconds);
}

float ActionWait::Run() {
    // A duration of zero or less never begins a wait.
    if (!isRunning && duration_ > 0.0f) {
        isRunning = true;
        return duration_;
    }
    isRunning = false;
    return 0.0f;
}

void ActionWait::Skip() {
    isRunning = false;
}

}  // namespace mirewind::framework
