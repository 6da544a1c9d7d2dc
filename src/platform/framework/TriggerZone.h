#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace mirewind::framework {

class Cutscene;

// A region that runs a cutscene when something with the right tag walks in: the trigger
// collider on the same object (a collider with isTrigger) reports the entry; the entering
// collider's object or one of its parents must carry `detectTag`. With `once`, the zone switches
// itself off after its first run; otherwise every new entry runs it again (an entry while it runs
// is refused by the cutscene, with its warning).
class TriggerZone : public engine::Component {
    MW_REFLECTED(TriggerZone, engine::Component)
  public:
    engine::Ref<Cutscene> cutscene;
    std::string detectTag = "Player";
    bool Once() const { return once_; }
    void SetOnce(bool value);
    int Runs() const { return runs_; }

    void OnTriggerEntered(engine::Collider& other) override;

  private:
    bool once_ = true;
    int runs_ = 0;
};

}  // namespace mirewind::framework
