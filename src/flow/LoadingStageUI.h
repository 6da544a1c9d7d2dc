#pragma once

#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Sprite.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

// The loading screen: a progress bar and percentage while the scene changer loads, and, on the
// way from the entrance into a stage, the chosen stage's picture (the wait is also used to load
// the rewarded video offered after a game over).
class LoadingStageUI : public engine::Component {
    MW_REFLECTED(LoadingStageUI, engine::Component)
  public:
    engine::Ref<engine::Image> progressBar;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::Image> loadingMainImage;
    // Indexed by the stage number itself (1 to 7), so entry 0 is never shown.
    std::vector<std::shared_ptr<engine::Sprite>> stages;
    std::vector<std::shared_ptr<engine::Sprite>> stagesEn;

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;
};

}  // namespace mirewind
