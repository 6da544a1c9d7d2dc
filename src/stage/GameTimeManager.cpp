#include "stage/GameTimeManager.h"

#include <cmath>

#include "core/TextFormat.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/StateHandler.h"

namespace mirewind {

namespace {

// The last minute, and everything below zero, blinks.
constexpr float kBlinkBelowSeconds = 60.0f;
// Share of the gap the trailing bar closes per frame.
constexpr float kTrailingEase = 0.05f;

}  // namespace

MW_REGISTER(GameTimeManager) {
    // The heads-up values a view shows.
    type.Shows("hud", "none")
        .State("timeLeft", &GameTimeManager::LeftTotalGameTimeSec)
        .State("timeBudget", &GameTimeManager::BudgetSeconds);
    type.Field("leftTimeText", &GameTimeManager::leftTimeText)
        .Field("leftEnergyText", &GameTimeManager::leftEnergyText)
        .Field("PENALTY_MINUTE", &GameTimeManager::PENALTY_MINUTE)
        .Field("damageColor", &GameTimeManager::damageColor)
        .Field("leftTimeValue", &GameTimeManager::leftTimeValue)
        .Field("leftTimeValueDamageProgress", &GameTimeManager::leftTimeValueDamageProgress)
        .Operation("DrawTimer", &GameTimeManager::DrawTimer)
        .Operation("DrawEnergy", &GameTimeManager::DrawEnergy)
        .Operation("DecreaseTimer", &GameTimeManager::DecreaseTimer)
        .Operation("ResetDeadFlag", &GameTimeManager::ResetDeadFlag);
}

void GameTimeManager::OnCreated() {
    if (engine::Image* bar = leftTimeValue.Get())
        defaultColor = bar->GetColor();
}

void GameTimeManager::OnEnabled() {
    dead = false;
    if (engine::Image* bar = leftTimeValue.Get())
        bar->SetColor(defaultColor);
    leftTotalGameTimeSec = kBudgetSeconds;
    prevLeftTimeSec = kBudgetSeconds;
    DrawTimer();
}

void GameTimeManager::OnFrame() {
    if (runtime().Service<framework::StateHandler>().IsInGameplay())
        DrawTimer();
}

void GameTimeManager::DrawTimer() {
    leftTotalGameTimeSec -= runtime().GetTime().DeltaTime();
    engine::Image* bar = leftTimeValue.Get();
    if (bar && leftTotalGameTimeSec <= kBlinkBelowSeconds) {
        // Whole seconds truncated toward zero, so -1.5 counts as -1 (odd, red). fmod keeps
        // the parity sound for any float, where a cast to int would not be.
        const bool odd = std::fmod(std::trunc(leftTotalGameTimeSec), 2.0f) != 0.0f;
        bar->SetColor(odd ? engine::Color::Red() : engine::Color::White());
    }
    if (bar)
        bar->SetFillAmount(leftTotalGameTimeSec / kBudgetSeconds);
    prevLeftTimeSec += (leftTotalGameTimeSec - prevLeftTimeSec) * kTrailingEase;
    if (engine::Image* trailing = leftTimeValueDamageProgress.Get())
        trailing->SetFillAmount(prevLeftTimeSec / kBudgetSeconds);
}

void GameTimeManager::DrawEnergy(int count) {
    if (engine::Text* text = leftEnergyText.Get())
        text->SetText(TextFormat::Plain(count));
}

void GameTimeManager::DecreaseTimer() {
    // The trailing bar starts from where the main bar stood before the penalty.
    prevLeftTimeSec = leftTotalGameTimeSec;
    engine::Log::Info("pena:{}", PENALTY_MINUTE);
    leftTotalGameTimeSec -= static_cast<float>(PENALTY_MINUTE) * ONE_MINUTE;
    dead = leftTotalGameTimeSec <= 0.0f;
    if (dead) {
        prevLeftTimeSec = 0.0f;
        DrawTimer();
    }
    if (engine::Text* text = leftTimeText.Get())
        text->SetColor(damageColor);
}

}  // namespace mirewind
