#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Image.h"

namespace mirewind {

// Shows the time left in the framework's quick-time event as a circular fill. It draws in the
// interface pass: the event counts a frame's time after the frame hooks, and the circle shows
// the time left after this frame, reaching the end on the frame the event ends.
class QuickTimeEventUI : public engine::Component {
    MW_REFLECTED(QuickTimeEventUI, engine::Component)
  public:
    engine::Ref<engine::Image> circleValue;

  protected:
    void OnInterface() override;
};

}  // namespace mirewind
