#include "platform/engine/ui/RectTransform.h"

#include <cstring>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Canvas.h"

namespace mirewind::engine {

namespace {
constexpr glm::vec2 kDefaultScreen{1920.0f, 1080.0f};

// The screen of a runtime (its device sets it): runtimes side by side have screens of their own.
struct ScreenSizeSlot {
    glm::vec2 size = kDefaultScreen;
};

ScreenSizeSlot* Screen() {
    Runtime* runtime = Runtime::CurrentOrNull();
    return runtime ? &runtime->Service<ScreenSizeSlot>() : nullptr;
}
}  // namespace

MW_REGISTER(RectTransform) {
    type.Field("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
        .Field("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
        .Field("anchoredPosition", &RectTransform::AnchoredPosition,
               &RectTransform::SetAnchoredPosition)
        .Field("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
        .Field("pivot", &RectTransform::Pivot, &RectTransform::SetPivot);
}

void RectTransform::Write(glm::vec2& field, const glm::vec2& value) {
    // Bit for bit, so that a value that is not a number counts as set once, not every frame.
    if (std::memcmp(&field, &value, sizeof value) == 0)
        return;
    field = value;
    // A rectangle moves the elements below it too.
    InterfaceClock::Tick({});
}

glm::vec2 RectTransform::Rect() const {
    const Canvas* canvas = GetComponent<Canvas>();
    const glm::vec2 screenSize = ScreenSize();
    if (canvas && canvas->CoversScreen())
        return screenSize;
    glm::vec2 parentSize = screenSize;
    if (GameObject* parent = gameObject().Parent()) {
        if (const auto* parentRect = parent->GetComponent<RectTransform>())
            parentSize = parentRect->Rect();
    }
    return parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
}

void RectTransform::SetScreenSize(float width, float height) {
    if (!(width > 0.0f) || !(height > 0.0f)) {
        Log::Warning("RectTransform: ignored screen size {}x{}; it must be positive", width,
                     height);
        return;
    }
    if (ScreenSizeSlot* screen = Screen())
        screen->size = {width, height};
}

glm::vec2 RectTransform::ScreenSize() {
    const ScreenSizeSlot* screen = Screen();
    return screen ? screen->size : kDefaultScreen;
}

}  // namespace mirewind::engine
