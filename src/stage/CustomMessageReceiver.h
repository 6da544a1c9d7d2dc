#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/framework/Cutscene.h"

namespace mirewind {

// Runs a cutscene about its own object: the object goes in as the cutscene's first
// parameter, so one cutscene serves every object that carries a receiver.
class CustomMessageReceiver : public engine::Component {
    MW_REFLECTED(CustomMessageReceiver, engine::Component)
  public:
    engine::Ref<framework::Cutscene> cutscene;

    void InteractWithMyself();
};

}  // namespace mirewind
