/*
 * Works out the game's state from three independent flags instead of storing it, so they may be
 * set and cleared in any order. Pausing also sets the engine's time scale to 0 and later restores
 * it.
 */
#include "platform/framework/StateHandler.h"

#include "platform/engine/Runtime.h"

namespace mirewind::framework {

StateHandler::StateHandler(engine::Runtime& runtime) : runtime_(runtime) {}

void StateHandler::SetPaused(bool paused) {
    // A second pause would otherwise save 0 as the scale to restore, and unpausing would leave
    // time stopped.
    if (paused == paused_)
        return;
    paused_ = paused;
    engine::Time& time = runtime_.GetTime();
    if (paused) {
        scaleBeforePause_ = time.TimeScale();
        time.SetTimeScale(0.0f);
    } else {
        time.SetTimeScale(scaleBeforePause_);
    }
}

GameState StateHandler::State() const {
    if (paused_)
        return GameState::Paused;
    if (dialogueChoice_)
        return GameState::DialogOptions;
    if (cutsceneRunning_)
        return GameState::Cutscene;
    return GameState::Normal;
}

std::string_view StateHandler::Name(GameState state) {
    auto i = static_cast<size_t>(state);
    const auto& names = engine::EnumNames<GameState>::kNames;
    return i < names.size() ? names[i] : std::string_view("unknown");
}

}  // namespace mirewind::framework
