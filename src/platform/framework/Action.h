#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Reflected.h"
#include "platform/framework/ActionParameter.h"
#include "platform/framework/StepOutcome.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

// One step of an action list. Its editor-set fields come from scene data; the runner calls
// AssignValues once as the step is reached, then Run until it answers 0, each time after
// the seconds its last answer asked for. When a list is skipped, Skip stands in for the
// remaining runs and must leave the step finished.
//
// A check step answers CheckCondition once it has finished, and the answer picks onTrue or
// onFalse; check steps derive from ActionCheck, which reads the two outputs from scene data. The
// list always waits for a check; for other steps, willWait false lets the list go on while the step
// keeps running beside it until it answers 0.
class Action : public engine::Reflected {
    MW_REFLECTED(Action, engine::Reflected)
  public:
    // The category of the game's own steps.
    static constexpr const char* kCustomCategory = "Custom";
    // What a step that polls answers from Run: run again in the next frame.
    static constexpr float kDefaultPauseTime = 0.0001f;

    std::string comment;
    bool willWait = true;
    // The step's own record of whether it is between its first and last run; the runner
    // clears it as the step is reached.
    bool isRunning = false;
    StepOutcome onTrue = StepOutcome::Continue();
    StepOutcome onFalse = StepOutcome::Stop();

    virtual void AssignValues(const std::vector<ActionParameter>& parameters) { (void)parameters; }
    // Seconds until the step is run again; 0 when it has finished.
    virtual float Run() = 0;
    virtual void Skip() { Run(); }
    virtual bool IsCheck() const { return false; }
    virtual bool CheckCondition() { return true; }

    // The step's registered title, else its type name: for log lines.
    std::string Describe() const;

    // The run whose runner reached the step; before any runner has, the current one.
    engine::Runtime& runtime() const;
    void SetRuntime(engine::Runtime& runtime) { runtime_ = &runtime; }

    // The object a step acts on: the object parameter `parameterID` of the running list when
    // it names one, else the object registered under `constantID` when that is not 0, else
    // `field`, the editor value.
    engine::GameObject* AssignObject(const std::vector<ActionParameter>& parameters,
                                     int parameterID, int constantID,
                                     engine::GameObject* field) const;
    // Plain values: the parameter `parameterID` of that type when it names one, else `field`.
    static int AssignInteger(const std::vector<ActionParameter>& parameters, int parameterID,
                             int field);
    static float AssignFloat(const std::vector<ActionParameter>& parameters, int parameterID,
                             float field);
    static bool AssignBoolean(const std::vector<ActionParameter>& parameters, int parameterID,
                              bool field);
    static std::string AssignString(const std::vector<ActionParameter>& parameters, int parameterID,
                                    const std::string& field);

  private:
    engine::Runtime* runtime_ = nullptr;
};

}  // namespace mirewind::framework
