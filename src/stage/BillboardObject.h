#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/render/Camera.h"

namespace mirewind {

// A flat picture that keeps facing a camera, upright. It mirrors itself left to right once,
// since it is its forward axis that points at the camera and the picture would read back to
// front otherwise.
class BillboardObject : public engine::Component {
    MW_REFLECTED(BillboardObject, engine::Component)
  public:
    engine::Ref<engine::Camera> targetCamera;

  protected:
    void OnFirstEnabled() override;
    void OnFrame() override;
};

}  // namespace mirewind
