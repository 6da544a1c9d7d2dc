/*
 * Reads the device's safe area, extends it to the bottom of the screen and fits the element to it
 * in one of two ways. An object with a horizontal row gets side paddings and keeps its anchors;
 * otherwise the anchors are clamped into the area. Clamping starts from the current anchors, so
 * running the operation again after the area has grown does not restore the earlier ones.
 */
#include "flow/SafeAreaBounds.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/HorizontalLayoutGroup.h"

namespace mirewind {

namespace {

// Unlike std::clamp, sound when the bounds cross (a safe area of negative size): the upper
// bound wins.
float Clamp(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

}  // namespace

MW_REGISTER(SafeAreaBounds) {
    type.Field("target", &SafeAreaBounds::target)
        .Operation("ApplySafeArea", &SafeAreaBounds::ApplySafeArea);
}

void SafeAreaBounds::OnCreated() {
    target = GetComponent<engine::RectTransform>();
    ApplySafeArea();
}

void SafeAreaBounds::ApplySafeArea() {
    const engine::Device& device = runtime().GetDevice();
    engine::ScreenRect area = device.SafeArea();
    // The height must take in the inset before y is cleared, which keeps the top edge in place: y
    // 30 and height 1000 become y 0 and height 1030.
    area.height += area.y;
    area.y = 0.0f;
    engine::Log::Info("area:(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", area.x, area.y,
                      area.width, area.height);

    if (auto* row = GetComponent<engine::HorizontalLayoutGroup>()) {
        // Less than one whole unit of inset is ignored: x 0.6 gives no padding, x 1.0 gives the
        // full amount.
        const int padding = std::trunc(area.x) >= 1.0f ? kRowPadding : 0;
        row->SetPaddingLeft(padding);
        row->SetPaddingRight(padding);
        return;
    }

    engine::RectTransform* rect = target.Get();
    if (!rect) {
        engine::Log::Warning("SafeAreaBounds on {}: no rectangle transform to fit",
                             gameObject().Name());
        return;
    }
    const float width = static_cast<float>(device.ScreenWidth());
    const float height = static_cast<float>(device.ScreenHeight());
    // Anchors are fractions of the screen. With a width of 2000, x 100 and area width 1800 give
    // left 0.05 and right 0.95, so anchors 0 and 1 move to those values.
    const float left = area.x / width;
    const float right = (area.x + area.width) / width;
    const float bottom = area.y / height;
    const float top = (area.y + area.height) / height;
    const glm::vec2 low = rect->AnchorMin(), high = rect->AnchorMax();
    rect->SetAnchorMin({Clamp(low.x, left, right), Clamp(low.y, bottom, top)});
    rect->SetAnchorMax({Clamp(high.x, left, right), Clamp(high.y, bottom, top)});
}

}  // namespace mirewind
