#pragma once

#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/ui/Sprite.h"

namespace mirewind::engine {

// An interface picture. Bars and gauges use its fill amount, the shown share of the picture.
// Its fields are written through setters, which tick the interface's change clock when a
// value differs.
class Image : public Component {
    MW_REFLECTED(Image, Component)
  public:
    const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> value);
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& value);
    // Always within 0..1.
    float FillAmount() const { return fillAmount_; }
    // Values outside 0..1 are clamped, so a bar driven by a quantity that runs past its
    // range shows empty or full; a value that is not a number shows empty.
    void SetFillAmount(float amount);

  private:
    std::shared_ptr<Sprite> sprite_;
    Color color_ = Color::White();
    float fillAmount_ = 1.0f;
};

}  // namespace mirewind::engine
