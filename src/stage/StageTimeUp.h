#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind {

namespace framework {
class Cutscene;
}
class GameTimeManager;

// Ends a stage whose time budget has run out: the timer only shows the empty bar, so this
// runs the stage's ending cutscene once, the first frame the time left is at or below zero
// (or a penalty has left the timer dead).
class StageTimeUp : public engine::Component {
    MW_REFLECTED(StageTimeUp, engine::Component)
  public:
    engine::Ref<GameTimeManager> timer;
    engine::Ref<framework::Cutscene> cutscene;

    bool HasRun() const { return ran_; }

  protected:
    void OnFrame() override;

  private:
    bool ran_ = false;
};

}  // namespace mirewind
