/*
 * Runs one quick-time event at a time as a small state machine. The public Start methods store
 * what their kind needs and pass the rest to Start, which resets the shared progress. Update then
 * runs after each frame, judging input first and time second, until End records a win or a loss
 * and lets go of the animator. The result stays readable in state_ until the next Start.
 */
#include "platform/framework/QuickTimeEvents.h"

#include <limits>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/InputFunctions.h"

namespace mirewind::framework {

QuickTimeEvents::QuickTimeEvents(engine::Runtime& runtime) : runtime_(runtime) {
    system_ = runtime_.AddSystem(engine::Runtime::Phase::AfterFrame, [this] { Update(); });
}

QuickTimeEvents::~QuickTimeEvents() {
    // The system's callback holds `this`, so it must not stay registered once this object is gone.
    runtime_.RemoveSystem(system_);
}

void QuickTimeEvents::StartSinglePress(const std::string& inputName, float duration,
                                       engine::Animator* animator, bool wrongKeyFails) {
    Start(Kind::SinglePress, inputName, duration, animator, wrongKeyFails);
}

void QuickTimeEvents::StartHoldKey(const std::string& inputName, float duration, float holdDuration,
                                   engine::Animator* animator, bool wrongKeyFails) {
    holdDuration_ = holdDuration;
    Start(Kind::HoldKey, inputName, duration, animator, wrongKeyFails);
}

void QuickTimeEvents::StartButtonMash(const std::string& inputName, float duration,
                                      int targetPresses, bool doCooldown, float cooldownTime,
                                      engine::Animator* animator, bool wrongKeyFails) {
    targetPresses_ = targetPresses;
    doCooldown_ = doCooldown;
    cooldownTime_ = cooldownTime;
    Start(Kind::ButtonMash, inputName, duration, animator, wrongKeyFails);
}

void QuickTimeEvents::StartSingleAxis(const std::string& inputName, float duration,
                                      float axisThreshold, engine::Animator* animator,
                                      bool wrongKeyFails) {
    axisThreshold_ = axisThreshold;
    Start(Kind::SingleAxis, inputName, duration, animator, wrongKeyFails);
}

void QuickTimeEvents::Start(Kind kind, const std::string& inputName, float duration,
                            engine::Animator* animator, bool wrongKeyFails) {
    if (running_)
        engine::Log::Info("quick-time event: a new event replaces the running one");
    kind_ = kind;
    inputName_ = inputName;
    duration_ = duration;
    remaining_ = duration;
    wrongKeyFails_ = wrongKeyFails;
    animator_ = engine::Ref<engine::Animator>(animator);
    // Update compares against this to skip the rest of the starting frame.
    startedFrame_ = runtime_.GetTime().FrameCount();
    heldFor_ = 0.0f;
    presses_ = 0;
    // The first press of a mash always counts.
    sinceLastPress_ = std::numeric_limits<float>::infinity();
    state_ = QTEState::None;
    running_ = true;
    // Written as a negation so that a NaN duration is caught as well as 0 and negative ones. It
    // also means that a running event has a duration above 0, which GetRemainingTimeFactor divides
    // by.
    if (!(duration > 0.0f)) {
        engine::Log::Warning("quick-time event: a duration of {} leaves no time; the event is lost",
                             duration);
        End(QTEState::Lose);
    }
}

float QuickTimeEvents::GetRemainingTimeFactor() const {
    if (!running_)
        return 0.0f;
    return remaining_ / duration_;
}

void QuickTimeEvents::Skip() {
    if (running_)
        End(QTEState::Lose);
}

void QuickTimeEvents::Update() {
    // The frame an event starts in is not part of it: its input came before the event.
    if (!running_ || runtime_.GetTime().FrameCount() == startedFrame_)
        return;
    // Frozen play neither counts the event's time nor takes its input.
    if (runtime_.GetTime().IsFrozen())
        return;
    // Input comes before the clock, so a press in the very frame the time runs out still wins.
    UpdateInput();
    // The input may have ended the event. Going on could turn a win into a loss when the time runs
    // out in the same frame.
    if (!running_)
        return;
    remaining_ -= runtime_.GetTime().DeltaTime();
    if (remaining_ <= 0.0f) {
        remaining_ = 0.0f;
        End(QTEState::Lose);
    }
}

void QuickTimeEvents::UpdateInput() {
    const InputFunctions& input = runtime_.Service<InputFunctions>();
    const float dt = runtime_.GetTime().DeltaTime();
    switch (kind_) {
        case Kind::SinglePress:
            if (WentDown())
                return End(QTEState::Win);
            break;
        case Kind::HoldKey:
            if (!inputName_.empty() && input.GetButton(inputName_)) {
                // A hold time of 0 marks the start of a stretch, so the animator is told before
                // the frame's time is added. With a hold of 0.5 s and frames of 0.2 s, the sum
                // goes 0.2, 0.4, 0.6 and the third frame wins.
                if (heldFor_ == 0.0f)
                    AnimateHeld(true);
                heldFor_ += dt;
                if (heldFor_ >= holdDuration_)
                    return End(QTEState::Win);
            } else if (heldFor_ > 0.0f) {
                heldFor_ = 0.0f;
                AnimateHeld(false);
            }
            break;
        case Kind::ButtonMash:
            // Time is added whether or not a press comes. A press refused by the cooldown does not
            // restart it: with a cooldown of 0.3 s, presses 0.2 s and 0.4 s after a counted one
            // are refused and counted.
            sinceLastPress_ += dt;
            if (WentDown() && (!doCooldown_ || sinceLastPress_ >= cooldownTime_)) {
                ++presses_;
                sinceLastPress_ = 0.0f;
                Animate("Hit");
            }
            // Checked even without a press, so a target of 0 or less wins on the first update.
            if (presses_ >= targetPresses_)
                return End(QTEState::Win);
            break;
        case Kind::SingleAxis: {
            float value = input.GetAxis(inputName_);
            // A threshold of 0 counts as positive. At 0.5, a value of 0.6 wins and -0.5 loses if
            // wrong input fails. At 0 there is no opposite push to lose by, hence the extra test
            // below.
            bool positive = axisThreshold_ >= 0.0f;
            if (positive ? value >= axisThreshold_ : value <= axisThreshold_)
                return End(QTEState::Win);
            if (wrongKeyFails_ && axisThreshold_ != 0.0f &&
                (positive ? value <= -axisThreshold_ : value >= -axisThreshold_))
                return End(QTEState::Lose);
            // Returns past the wrong-button check: buttons do not matter to an axis event.
            return;
        }
    }
    if (WrongInput())
        End(QTEState::Lose);
}

bool QuickTimeEvents::WentDown() const {
    const InputFunctions& input = runtime_.Service<InputFunctions>();
    return inputName_.empty() ? input.AnyButtonDown() : input.GetButtonDown(inputName_);
}

bool QuickTimeEvents::WrongInput() const {
    if (!wrongKeyFails_ || inputName_.empty())
        return false;
    const InputFunctions& input = runtime_.Service<InputFunctions>();
    // The right button going down in the same frame excuses the others. During a hold it went down
    // earlier, so a different button pressed then does lose.
    return input.AnyButtonDown() && !input.GetButtonDown(inputName_);
}

void QuickTimeEvents::End(QTEState state) {
    running_ = false;
    state_ = state;
    // A hold cut short by a win, a loss or Skip must not leave "Held" set on the animator.
    // heldFor_ itself is reset by the next Start.
    if (kind_ == Kind::HoldKey && heldFor_ > 0.0f)
        AnimateHeld(false);
    Animate(state == QTEState::Win ? "Win" : "Lose");
    animator_.Reset();
}

void QuickTimeEvents::Animate(const char* trigger) const {
    if (engine::Animator* animator = animator_.Get(); animator && animator->HasParameter(trigger))
        animator->SetTrigger(trigger);
}

void QuickTimeEvents::AnimateHeld(bool held) const {
    if (engine::Animator* animator = animator_.Get(); animator && animator->HasParameter("Held"))
        animator->SetBool("Held", held);
}

}  // namespace mirewind::framework
