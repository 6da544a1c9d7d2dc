#pragma once

#include "platform/engine/Component.h"

namespace mirewind::framework {

// Gives its object a fixed number by which action steps find it (ConstantIds), so a list
// that is not part of the scene, such as an asset, can still name a scene object.
// 0 is no ID.
class ConstantId : public engine::Component {
    MW_REFLECTED(ConstantId, engine::Component)
  public:
    int id = 0;

  protected:
    void OnCreated() override;
    void OnDestroyed() override;
};

}  // namespace mirewind::framework
