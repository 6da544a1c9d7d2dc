#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

// The pause screen: the four upgrade levels of the player's equipment and the chosen stage,
// with a test button that fills the inventory and opens every stage.
class PauseCanvas : public engine::Component {
    MW_REFLECTED(PauseCanvas, engine::Component)
  public:
    // What the test button makes the highest stage cleared: every ordinary stage.
    static constexpr int kAllStagesCleared = 6;

    engine::Ref<engine::Text> lvMagazineText;
    engine::Ref<engine::Text> lvPowerText;
    engine::Ref<engine::Text> lvSpeedText;
    engine::Ref<engine::Text> lvStaminaText;
    engine::Ref<engine::Text> debug;

    void UpdateTexts();
    void OnClickDebug();

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;
};

}  // namespace mirewind
