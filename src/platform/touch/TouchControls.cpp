#include "platform/touch/TouchControls.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/touch/TouchButton.h"

namespace mirewind::touch {

TouchControls::TouchControls(engine::Runtime& runtime) : runtime_(runtime) {
    system_ = runtime_.AddSystem(engine::Runtime::Phase::BeforeFrame, [this] { Sample(); });
}

TouchControls::~TouchControls() {
    runtime_.RemoveSystem(system_);
}

TouchControls& TouchControls::Get() {
    return engine::Runtime::Current().Service<TouchControls>();
}

void TouchControls::Add(TouchButton& button) {
    buttons_.emplace_back(&button);
}

void TouchControls::Remove(const TouchButton& button) {
    std::erase_if(buttons_,
                  [&](const engine::Ref<TouchButton>& b) { return !b || b.Get() == &button; });
}

void TouchControls::Sample() {
    std::erase_if(buttons_, [](const engine::Ref<TouchButton>& b) { return !b; });
    for (const auto& button : buttons_)
        if (button->IsActiveAndEnabled())
            button->Sample();
}

TouchButton* TouchControls::FindButton(std::string_view name) {
    for (const auto& button : buttons_) {
        TouchButton* b = button.Get();
        if (b && b->Name() == name)
            return b;
    }
    if (!warned_.contains(name)) {
        warned_.emplace(name);
        engine::Log::Warning("touch controls: no button named \"{}\"", name);
    }
    return nullptr;
}

TouchButton* TouchControls::Answering(std::string_view name) {
    TouchButton* b = FindButton(name);
    return b && b->IsActiveAndEnabled() ? b : nullptr;
}

bool TouchControls::GetButton(std::string_view name) {
    TouchButton* b = Answering(name);
    return b && b->IsHeld();
}

bool TouchControls::GetButtonDown(std::string_view name) {
    TouchButton* b = Answering(name);
    return b && b->WentDown();
}

bool TouchControls::GetButtonUp(std::string_view name) {
    TouchButton* b = Answering(name);
    return b && b->WentUp();
}

bool TouchControls::IsControlVisible(std::string_view name) {
    TouchButton* b = FindButton(name);
    return b && b->IsVisible();
}

void TouchControls::SetControlVisible(std::string_view name, bool shown) {
    if (TouchButton* b = FindButton(name))
        b->SetVisible(shown);
}

}  // namespace mirewind::touch
