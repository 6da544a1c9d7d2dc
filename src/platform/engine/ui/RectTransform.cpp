#include "platform/engine/ui/RectTransform.h"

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
    type.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("pivot", &RectTransform::pivot);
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
    return parentSize * (anchorMax - anchorMin) + sizeDelta;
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
