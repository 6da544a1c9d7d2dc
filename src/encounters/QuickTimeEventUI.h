#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Image.h"

namespace mirewind {

// Shows the time left in the framework's quick-time event as a circular fill.
class QuickTimeEventUI : public engine::Component {
    MW_REFLECTED(QuickTimeEventUI, engine::Component)
  public:
    engine::Ref<engine::Image> circleValue;

  protected:
    void OnFrame() override;
};

}  // namespace mirewind
