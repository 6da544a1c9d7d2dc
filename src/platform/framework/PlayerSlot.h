#pragma once

#include "platform/engine/Ref.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

class Player;

// The player character of a run (a runtime service): the one that registered last, else
// the one on the object tagged "Player".
class PlayerSlot {
  public:
    explicit PlayerSlot(engine::Runtime& runtime) : runtime_(runtime) {}
    PlayerSlot(const PlayerSlot&) = delete;
    PlayerSlot& operator=(const PlayerSlot&) = delete;

    // nullptr when there is none.
    framework::Player* Player();
    void Set(framework::Player* player);
    void Forget(const framework::Player& player);

  private:
    engine::Runtime& runtime_;
    engine::Ref<framework::Player> player_;
};

}  // namespace mirewind::framework
