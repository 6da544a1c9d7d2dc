#include "app/Autopilot.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"

namespace mirewind {

namespace {
// How long the autopilot looks at a screen before it presses on.
constexpr double kThinkSeconds = 1.0;
}  // namespace

bool Autopilot::Press(const std::string& buttonName) {
    engine::GameObject* object = runtime_.GetWorld().Find(buttonName);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    if (!button)
        return false;
    engine::Log::Info("autopilot: press {}", buttonName);
    return button->Click();
}

void Autopilot::Tick() {
    const double now = runtime_.GetTime().GameTime();
    std::string scene = runtime_.Scenes().ActiveSceneName();
    if (scene != scene_) {
        scene_ = scene;
        sceneSince_ = now;
        pressed_ = false;
    }
    if (pressed_ || now - sceneSince_ < kThinkSeconds)
        return;
    if (scene_ == "Title")
        pressed_ = Press("StartButton");
}

}  // namespace mirewind
