#pragma once

#include "encounters/SkillCheckResult.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

// A timing bar: each time the component is enabled, a bar fills from empty to full and the
// player must stop it (space key or the touch button "Action") while it is inside a success
// window placed at random. The outcome is shared by the whole program, so the step that
// showed the bar can read it after the bar's canvas is gone.
class SkillCheckEventUI : public engine::Component {
    MW_REFLECTED(SkillCheckEventUI, engine::Component)
  public:
    static constexpr const char* kTouchButton = "Action";
    static constexpr const char* kKey = "space";
    // The window starts between these, less its width; it always ends before the bar is full.
    static constexpr float kWindowFrom = 0.5f;
    static constexpr float kWindowTo = 0.9f;
    static constexpr float kLongestRange = 0.4f;
    static constexpr float kShortestDelay = 0.1f;
    static constexpr float kLongestDelay = 0.5f;

    // The outcome of the last skill check of the current runtime.
    static SkillCheckResult& skillCheckResult();

    engine::Ref<engine::Image> backgroundImage;
    engine::Ref<engine::Image> currentValueImage;
    engine::Ref<engine::Image> safeArea;
    engine::Ref<engine::Image> currentValueImageCircle;
    engine::Ref<engine::Image> safeAreaCircle;
    engine::Ref<engine::Text> messageSuccess;
    engine::Ref<engine::Text> messageFailure;
    engine::Color success = engine::Color::Green();
    engine::Color failure = engine::Color::Red();
    float speed = 1.0f;
    float range = 0.0f;
    engine::Ref<engine::Text> minText;
    engine::Ref<engine::Text> maxText;

    void OnClickStop();

    float CurrentTime() const { return currentTime; }
    bool IsStopped() const { return isStopped; }
    float Min() const { return min; }
    // The width of the window this check uses.
    float Range() const { return range_; }

  protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

  private:
    engine::Routine CheckRoutine();
    void PlaceWindow();
    void SetFills(float amount) const;

    float currentTime = 0.0f;
    bool isStopped = false;
    float min = 0.0f;
    float range_ = 0.0f;
    engine::RoutineHandle routine_;
};

}  // namespace mirewind
