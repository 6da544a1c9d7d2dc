#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"

namespace mirewind::horror {

// The first-person player's controller, as far as the rest of the kit needs it: it knows
// when the player is on a ladder and tells whoever listens. Ladder zones report every entry
// and exit; listeners decide what a repeated report means.
class FirstPersonController : public engine::Component {
    MW_REFLECTED(FirstPersonController, engine::Component)
  public:
    using LadderListener = std::function<void(bool onLadder)>;

    // Answers an id for RemoveLadderListener.
    int AddLadderListener(LadderListener listener);
    void RemoveLadderListener(int id);

    // A ladder zone saw the player get on (true) or off (false).
    void SetOnLadder(bool onLadder);
    bool OnLadder() const { return onLadder_; }

  private:
    bool onLadder_ = false;
    int nextListener_ = 1;
    std::vector<std::pair<int, LadderListener>> listeners_;
};

}  // namespace mirewind::horror
