/*
 * Runs a quick-time event as a step that is called repeatedly: the first Run starts the event and
 * asks for a pause, later ones poll until the event's state is no longer None, and the last turns
 * the menu off and ends the step. AssignValues settles the menu, input and duration for the run,
 * and Run and Skip call it themselves if that has not happened yet. isRunning and assigned_ carry
 * the progress between calls, and Finish clears both. CheckCondition picks the branch from the
 * skill-check bar's result.
 */
#include "encounters/ActionQTESkillCheck.h"

#include "encounters/SkillCheckEventUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/framework/FrameworkSettings.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Menus.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/QuickTimeEvents.h"

namespace mirewind {

MW_REGISTER(ActionQTESkillCheck) {
    type.Field("qteType", &ActionQTESkillCheck::qteType)
        .Field("menuNameParameterID", &ActionQTESkillCheck::menuNameParameterID)
        .Field("menuName", &ActionQTESkillCheck::menuName)
        .Field("animateUI", &ActionQTESkillCheck::animateUI)
        .Field("wrongKeyFails", &ActionQTESkillCheck::wrongKeyFails)
        .Field("axisThreshold", &ActionQTESkillCheck::axisThreshold)
        .Field("inputNameParameterID", &ActionQTESkillCheck::inputNameParameterID)
        .Field("inputName", &ActionQTESkillCheck::inputName)
        .Field("durationParameterID", &ActionQTESkillCheck::durationParameterID)
        .Field("duration", &ActionQTESkillCheck::duration)
        .Field("holdDuration", &ActionQTESkillCheck::holdDuration)
        .Field("cooldownTime", &ActionQTESkillCheck::cooldownTime)
        .Field("targetPresses", &ActionQTESkillCheck::targetPresses)
        .Field("doCooldown", &ActionQTESkillCheck::doCooldown)
        .Step(framework::Action::kCustomCategory, "SkillCheck",
              "Starts a quick-time event of one of the types for a set duration, showing the "
              "skill-check menu while it runs. The input button must be defined in the engine's "
              "input settings.");
}

// Writes only the underscored members, so the editor's values stay as they were set and can be
// resolved afresh for the next run.
void ActionQTESkillCheck::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    menuName_ = AssignString(parameters, menuNameParameterID, menuName);
    inputName_ = AssignString(parameters, inputNameParameterID, inputName);
    duration_ = AssignFloat(parameters, durationParameterID, duration);
    assigned_ = true;
}

// Every way out of the step passes through here. Clearing assigned_ makes the next run resolve its
// values again, so parameters of an earlier run do not linger.
float ActionQTESkillCheck::Finish() {
    isRunning = false;
    assigned_ = false;
    return 0.0f;
}

float ActionQTESkillCheck::Run() {
    if (!assigned_)
        AssignValues({});
    // An empty input name is accepted only with touch-screen input, and there only for the press,
    // hold and mash types; an axis event needs a name under every input method.
    if (inputName_.empty() && (runtime().Service<framework::FrameworkSettings>().GetInputMethod() !=
                                   framework::InputMethod::TouchScreen ||
                               qteType == QTEType::SingleAxis)) {
        engine::Log::Warning("{}: no input name; the step ends without an event", Describe());
        return Finish();
    }
    // The negated comparison turns away NaN along with 0 and negative durations; a test for "<= 0"
    // would let NaN through.
    if (!(duration_ > 0.0f)) {
        engine::Log::Warning("{}: a duration of {} leaves no time; the step ends without an event",
                             Describe(), duration_);
        return Finish();
    }
    framework::QuickTimeEvents& events = runtime().Service<framework::QuickTimeEvents>();
    // Only the first pass starts the event; without this flag each later poll would start it over.
    if (!isRunning) {
        isRunning = true;
        StartEvent();
        return kDefaultPauseTime;
    }
    // None means there is no outcome yet, so the step keeps waiting. Any other state ends it,
    // whichever it is, because the branch does not depend on the event's own result.
    if (events.GetState() == framework::QTEState::None)
        return kDefaultPauseTime;
    if (!menuName_.empty() && runtime().Service<framework::Menus>().Find(menuName_))
        runtime().Service<framework::Menus>().TurnOff(menuName_);
    return Finish();
}

void ActionQTESkillCheck::StartEvent() {
    // Stays null unless the menu is found, has a canvas and animateUI is set. The event starts in
    // any case.
    engine::Animator* animator = nullptr;
    if (!menuName_.empty()) {
        if (framework::Menu* menu = runtime().Service<framework::Menus>().Find(menuName_)) {
            menu->TurnOn();
            engine::Canvas* canvas = menu->GetCanvas();
            if (animateUI && canvas)
                animator = canvas->GetComponent<engine::Animator>();
        } else {
            engine::Log::Warning("{}: no menu named \"{}\"; the event runs without one", Describe(),
                                 menuName_);
        }
    }
    framework::QuickTimeEvents& events = runtime().Service<framework::QuickTimeEvents>();
    switch (qteType) {
        case QTEType::SingleKeypress:
            events.StartSinglePress(inputName_, duration_, animator, wrongKeyFails);
            break;
        case QTEType::HoldKey:
            events.StartHoldKey(inputName_, duration_, holdDuration, animator, wrongKeyFails);
            break;
        case QTEType::ButtonMash:
            events.StartButtonMash(inputName_, duration_, targetPresses, doCooldown, cooldownTime,
                                   animator, wrongKeyFails);
            break;
        case QTEType::SingleAxis:
            events.StartSingleAxis(inputName_, duration_, axisThreshold, animator, wrongKeyFails);
            break;
    }
}

void ActionQTESkillCheck::Skip() {
    if (!assigned_)
        AssignValues({});
    // The event is skipped before Finish clears the run's values, since the menu name is still
    // needed to turn the menu off.
    runtime().Service<framework::QuickTimeEvents>().Skip();
    if (!menuName_.empty())
        runtime().Service<framework::Menus>().TurnOff(menuName_);
    Finish();
}

bool ActionQTESkillCheck::CheckCondition() {
    return SkillCheckEventUI::skillCheckResult() == SkillCheckResult::WIN;
}

}  // namespace mirewind
