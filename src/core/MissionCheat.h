#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind {

class MissionUI;

// A development aid for the mission panel, like the shop's coin cheat: nothing in the game
// raises the mission counters yet, so without it no mission can be completed and claimed on a
// test device. Each operation changes the progress record, saves it and rebuilds the panel.
class MissionCheat : public engine::Component {
    MW_REFLECTED(MissionCheat, engine::Component)
  public:
    // The panel rebuilt after a change; may be empty.
    engine::Ref<MissionUI> missionUI;

    // One more stage cleared: raises both stage counters by one.
    void CheatClearStage();

  private:
    void Refresh();
};

}  // namespace mirewind
