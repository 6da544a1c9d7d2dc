#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/framework/ActionList.h"
#include "platform/framework/ActionParameter.h"

namespace mirewind::framework {

// An action list that is part of a scene. One run at a time: asking a running cutscene to
// run again is refused with a warning. Its run ends when its object is destroyed.
class Cutscene : public engine::Component, public ActionList {
    MW_REFLECTED(Cutscene, engine::Component)
  public:
    // Run once as the scene starts (when the component is first enabled).
    bool runOnStart = false;

    void Interact();
    void Interact(const std::vector<ActionParameter>& values);
    // Runs with `object` as the value of the first parameter.
    void InteractWith(engine::GameObject* object);
    void Skip();
    bool IsRunning() const;

  protected:
    void OnCreated() override;
    void OnFirstEnabled() override;
    void OnDestroyed() override;
};

}  // namespace mirewind::framework
