#pragma once

#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/ui/Sprite.h"

namespace mirewind::engine {

// An interface picture. Bars and gauges use its fill amount, the shown share of the picture.
class Image : public Component {
    MW_REFLECTED(Image, Component)
  public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    // Always within 0..1 once the image is enabled; set it through SetFillAmount.
    float fillAmount = 1.0f;

    // Values outside 0..1 are clamped, so a bar driven by a quantity that runs past its
    // range shows empty or full; a value that is not a number shows empty.
    void SetFillAmount(float amount);

  protected:
    void OnEnabled() override;
};

}  // namespace mirewind::engine
