#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextMemo.h"

namespace mirewind {

// A clock face in text: either the stage chosen at the entrance as its hour ("03:00"), or the
// stage's own clock from the stage variables.
class Clock : public engine::Component {
    MW_REFLECTED(Clock, engine::Component)
  public:
    engine::Ref<engine::Text> text;
    // True: the chosen stage as an hour; false: the stage's clock.
    bool stageNumber = false;

  protected:
    void OnFrame() override;

  private:
    // Drawn every frame, made again only when the hour or the minute has changed.
    engine::TextMemo<int, int> drawn_;
};

}  // namespace mirewind
