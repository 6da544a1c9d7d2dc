#pragma once

#include <string_view>

#include "platform/engine/FieldTraits.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

enum class GameState { Normal, Cutscene, DialogOptions, Paused };

// The game's state (a runtime service): free play, a cutscene that blocks play, a dialogue
// choice on screen, or paused. The state follows from what is going on, in this order: a
// pause wins over a dialogue choice, which wins over a running cutscene; with none of them
// the game is in free play.
//
// A pause freezes play: the engine's time scale is 0 for as long as it lasts, so game time,
// fixed steps, routines and lists waiting in game time stand still, while real time and the
// interface go on. Ending the pause gives back the time scale the game had before it.
class StateHandler {
  public:
    explicit StateHandler(engine::Runtime& runtime);
    StateHandler(const StateHandler&) = delete;
    StateHandler& operator=(const StateHandler&) = delete;

    GameState State() const;
    bool IsInGameplay() const { return State() == GameState::Normal; }
    bool IsInCutscene() const { return State() == GameState::Cutscene; }
    bool IsPaused() const { return paused_; }

    void SetPaused(bool paused);
    void SetDialogueChoice(bool showing) { dialogueChoice_ = showing; }
    // Kept by the action runner: whether a list that blocks gameplay is running.
    void SetCutsceneRunning(bool running) { cutsceneRunning_ = running; }

    static std::string_view Name(GameState state);

  private:
    engine::Runtime& runtime_;
    float scaleBeforePause_ = 1.0f;
    bool paused_ = false;
    bool dialogueChoice_ = false;
    bool cutsceneRunning_ = false;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::GameState, "Normal", "Cutscene", "DialogOptions", "Paused");
