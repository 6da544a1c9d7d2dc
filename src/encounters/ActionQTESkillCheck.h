#pragma once

#include <string>
#include <vector>

#include "encounters/QTEType.h"
#include "platform/framework/ActionCheck.h"

namespace mirewind {

// Runs a quick-time event of the framework for a set time while a menu holding the
// skill-check bar is shown. The branch is the bar's outcome, not the event's: the event only
// bounds the time the player has, and winning it outside the bar's window still fails.
class ActionQTESkillCheck : public framework::ActionCheck {
    MW_REFLECTED(ActionQTESkillCheck, framework::ActionCheck)
  public:
    QTEType qteType = QTEType::SingleKeypress;
    int menuNameParameterID = -1;
    std::string menuName;
    bool animateUI = false;
    bool wrongKeyFails = false;
    float axisThreshold = 0.2f;
    int inputNameParameterID = -1;
    std::string inputName;
    int durationParameterID = -1;
    float duration = 0.0f;
    float holdDuration = 0.0f;
    float cooldownTime = 0.0f;
    int targetPresses = 0;
    bool doCooldown = false;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;
    void Skip() override;
    bool CheckCondition() override;

  private:
    float Finish();
    void StartEvent();

    // What this run uses: the editor values, or the running list's parameters in their place.
    std::string menuName_;
    std::string inputName_;
    float duration_ = 0.0f;
    bool assigned_ = false;
};

}  // namespace mirewind
