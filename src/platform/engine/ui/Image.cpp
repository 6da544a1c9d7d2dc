#include "platform/engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Image) {
    type.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Operation("SetFillAmount", &Image::SetFillAmount);
}

void Image::SetFillAmount(float amount) {
    fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

// Scene data writes the field directly, so its value is brought into range here, before
// any other component can read it in its first frame.
void Image::OnEnabled() {
    SetFillAmount(fillAmount);
}

}  // namespace mirewind::engine
