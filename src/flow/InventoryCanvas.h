#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

// The inventory on screen: coins, premium coins, bullets and extra lives. It outlives the
// scene that made it; a scene that makes it again adds a second one.
class InventoryCanvas : public engine::Component {
    MW_REFLECTED(InventoryCanvas, engine::Component)
  public:
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Text> premiumText;
    engine::Ref<engine::Text> ammoText;
    engine::Ref<engine::Text> exLifeText;
    engine::Ref<engine::Text> debugText;

    // The test button: premium coins +10, coins +50, extra lives +10.
    void Debug();

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;
};

}  // namespace mirewind
