/*
 * Writes an image's sprite, colour and fill for code and reflected fields alike: each setter
 * compares first, then stores, then ticks the interface clock with the image's id, so that a
 * reader can look at this image alone.
 */
#include "platform/engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Image) {
    type.Field("sprite", &Image::GetSprite, &Image::SetSprite)
        .Field("color", &Image::GetColor, &Image::SetColor)
        .Field("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Operation("SetFillAmount", &Image::SetFillAmount);
}

void Image::SetSprite(std::shared_ptr<Sprite> value) {
    if (value == sprite_)
        return;
    sprite_ = std::move(value);
    InterfaceClock::Tick(Id());
}

void Image::SetColor(const Color& value) {
    // Bit for bit, so that a colour that is not a number counts as set once, not every frame.
    if (std::memcmp(&value, &color_, sizeof value) == 0)
        return;
    color_ = value;
    InterfaceClock::Tick(Id());
}

void Image::SetFillAmount(float amount) {
    // std::clamp lets a value that is not a number through, and such a value never equals itself,
    // so it becomes 0 first.
    const float value = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (value == fillAmount_)
        return;
    fillAmount_ = value;
    InterfaceClock::Tick(Id());
}

}  // namespace mirewind::engine
