#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Ref.h"
#include "platform/engine/animation/Animator.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

// None while an event runs (and before the first), then how the last one ended.
enum class QTEState { None, Win, Lose };

// The quick-time event of a run (a runtime service): one at a time, read through the
// framework's input functions once per frame after the components' frame hooks, timed in game
// time from the frame after it starts. Input named "" is any button going down.
//
// An animator handed to an event hears how it goes, through whichever of these parameters its
// controller declares: the triggers "Win", "Lose" and "Hit" (a counted mash press) and the
// boolean "Held" (a hold in progress).
class QuickTimeEvents {
  public:
    explicit QuickTimeEvents(engine::Runtime& runtime);
    ~QuickTimeEvents();
    QuickTimeEvents(const QuickTimeEvents&) = delete;
    QuickTimeEvents& operator=(const QuickTimeEvents&) = delete;

    // Won by `inputName` going down. With `wrongKeyFails`, any other button going down loses.
    void StartSinglePress(const std::string& inputName, float duration, engine::Animator* animator,
                          bool wrongKeyFails);
    // Won once `inputName` has been held for `holdDuration` seconds at a stretch; letting go
    // starts the hold again.
    void StartHoldKey(const std::string& inputName, float duration, float holdDuration,
                      engine::Animator* animator, bool wrongKeyFails);
    // Won at `targetPresses` presses; with `doCooldown`, a press sooner than `cooldownTime`
    // seconds after the last counted one is not counted.
    void StartButtonMash(const std::string& inputName, float duration, int targetPresses,
                         bool doCooldown, float cooldownTime, engine::Animator* animator,
                         bool wrongKeyFails);
    // Won when the axis reaches `axisThreshold` (at or above a positive threshold, at or below a
    // negative one). With `wrongKeyFails`, pushing as far the other way loses.
    void StartSingleAxis(const std::string& inputName, float duration, float axisThreshold,
                         engine::Animator* animator, bool wrongKeyFails);

    QTEState GetState() const { return state_; }
    bool IsRunning() const { return running_; }
    // 1 as an event starts, falling to 0 as its time runs out; 0 while none runs.
    float GetRemainingTimeFactor() const;
    // Ends a running event as lost: the player did not pass it.
    void Skip();

  private:
    enum class Kind { SinglePress, HoldKey, ButtonMash, SingleAxis };

    void Start(Kind kind, const std::string& inputName, float duration, engine::Animator* animator,
               bool wrongKeyFails);
    void Update();
    void UpdateInput();
    void End(QTEState state);
    bool WentDown() const;
    bool WrongInput() const;
    void Animate(const char* trigger) const;
    void AnimateHeld(bool held) const;

    engine::Runtime& runtime_;
    int system_ = 0;

    QTEState state_ = QTEState::None;
    bool running_ = false;
    Kind kind_ = Kind::SinglePress;
    std::string inputName_;
    float duration_ = 0.0f;
    float remaining_ = 0.0f;
    bool wrongKeyFails_ = false;
    engine::Ref<engine::Animator> animator_;
    std::int64_t startedFrame_ = 0;

    float holdDuration_ = 0.0f;
    float heldFor_ = 0.0f;
    int targetPresses_ = 0;
    int presses_ = 0;
    bool doCooldown_ = false;
    float cooldownTime_ = 0.0f;
    float sinceLastPress_ = 0.0f;
    float axisThreshold_ = 0.0f;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::QTEState, "None", "Win", "Lose");
