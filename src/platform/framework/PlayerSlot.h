#pragma once

#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

class ActionRunner;
class ConstantIds;
class FrameworkSettings;
class InputFunctions;
class Languages;
class MainCamera;
class Menus;
class Player;
class QuickTimeEvents;
class SaveSystem;
class SceneChanger;
class StateHandler;
class Variables;

// The framework's service locator, one per run (a runtime service): each accessor answers
// the run's one instance of that service.
class Services {
  public:
    explicit Services(engine::Runtime& runtime) : runtime_(runtime) {}
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The services of Runtime::Current().
    static Services& Get();

    StateHandler& State();
    framework::SceneChanger& SceneChanger();
    framework::Menus& Menus();
    FrameworkSettings& Settings();
    framework::ConstantIds& ConstantIds();
    framework::Variables& Variables();
    framework::Languages& Languages();
    SaveSystem& Saves();
    ActionRunner& Runner();
    framework::QuickTimeEvents& QuickTimeEvents();
    InputFunctions& Input();
    // The camera the player looks through (on the object tagged "MainCamera"); nullptr when
    // the scene has none.
    framework::MainCamera* MainCamera();

    // The current player character: the one that registered last, else the one on the
    // object tagged "Player"; nullptr when there is none.
    framework::Player* Player();
    void SetPlayer(framework::Player* player);
    void ForgetPlayer(const framework::Player& player);

  private:
    engine::Runtime& runtime_;
    engine::Ref<framework::Player> player_;
};

}  // namespace mirewind::framework
