#pragma once

#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

class MissionBase;
class MissionUI;

// One row of the mission panel: the mission's text, its rewards, its progress while it is
// incomplete, and a claim button that only a complete mission can use.
class MissionEntry : public engine::Component {
    MW_REFLECTED(MissionEntry, engine::Component)
  public:
    engine::Ref<engine::Text> descText;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Button> claimButton;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::Image> background;
    engine::Color completedColor = engine::Color::Green();

    // Filling a row again replaces the claim it offered: one click never claims twice.
    void FillWithMission(const std::shared_ptr<MissionBase>& mission, MissionUI* owner);
};

}  // namespace mirewind
