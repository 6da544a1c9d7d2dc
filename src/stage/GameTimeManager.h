#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

// The stage's time budget on the heads-up display: a main bar of the time left and a trailing
// bar that slides down behind it after each penalty, plus the energy count the scene pushes in.
// Time is only lost in free play, so cutscenes, dialogue choices and the pause menu are free.
class GameTimeManager : public engine::Component {
    MW_REFLECTED(GameTimeManager, engine::Component)
  public:
    // Length of the budget in minutes.
    static constexpr float MIN_OF_ENERGY = 12.0f;
    static constexpr int ONE_MINUTE = 60;
    // The whole budget in seconds; the bars show shares of it.
    static constexpr float kBudgetSeconds = MIN_OF_ENERGY * ONE_MINUTE;

    engine::Ref<engine::Text> leftTimeText;
    engine::Ref<engine::Text> leftEnergyText;
    int PENALTY_MINUTE = 5;
    engine::Color damageColor = engine::Color::Red();
    engine::Ref<engine::Image> leftTimeValue;
    engine::Ref<engine::Image> leftTimeValueDamageProgress;

    // Counts one frame down and redraws both bars.
    void DrawTimer();
    void DrawEnergy(int count);
    // Takes PENALTY_MINUTE minutes off the time left.
    void DecreaseTimer();
    void ResetDeadFlag() { dead = false; }

    // Set once a penalty leaves no time; what follows is the scene's business.
    bool IsDead() const { return dead; }
    float LeftTotalGameTimeSec() const { return leftTotalGameTimeSec; }
    float BudgetSeconds() const { return kBudgetSeconds; }
    float PrevLeftTimeSec() const { return prevLeftTimeSec; }

  protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnFrame() override;

  private:
    // May go below zero: the frame count-down has no floor.
    float leftTotalGameTimeSec = kBudgetSeconds;
    // What the trailing bar shows.
    float prevLeftTimeSec = kBudgetSeconds;
    bool dead = false;
    engine::Color defaultColor = engine::Color::White();
};

}  // namespace mirewind
