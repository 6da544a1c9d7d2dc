/*
 * Copies the remaining-time factor of the quick-time event service into the circle image's fill
 * amount on each interface pass, and does nothing without an image.
 */
#include "encounters/QuickTimeEventUI.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/QuickTimeEvents.h"

namespace mirewind {

MW_REGISTER(QuickTimeEventUI) {
    type.Field("circleValue", &QuickTimeEventUI::circleValue);
}

void QuickTimeEventUI::OnInterface() {
    if (engine::Image* circle = circleValue.Get())
        circle->SetFillAmount(
            runtime().Service<framework::QuickTimeEvents>().GetRemainingTimeFactor());
}

}  // namespace mirewind
