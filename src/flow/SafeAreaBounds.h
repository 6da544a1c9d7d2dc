#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind {

// Keeps an interface element out of the notch and the rounded corners: once, when created, it
// pulls the element's anchors (or a row's paddings) inside the device's safe area. The bottom
// inset is given up, so an element may still reach the screen's bottom edge.
class SafeAreaBounds : public engine::Component {
    MW_REFLECTED(SafeAreaBounds, engine::Component)
  public:
    // Padding on both sides of a row when the safe area starts right of the screen's left edge.
    static constexpr int kRowPadding = 100;

    // Taken from the element's own object when created.
    engine::Ref<engine::RectTransform> target;

    void ApplySafeArea();

  protected:
    void OnCreated() override;
};

}  // namespace mirewind
