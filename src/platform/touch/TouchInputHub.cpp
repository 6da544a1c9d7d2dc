#include "platform/touch/TouchInputHub.h"

#include <glm/vec2.hpp>

#include "platform/engine/Keyboard.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/touch/KeyboardBindings.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchControls.h"
#include "platform/touch/TouchJoystick.h"

namespace mirewind::touch {

MW_REGISTER(TouchInputHub) {
    type.Field("keyboard", &TouchInputHub::keyboard);
}

void TouchInputHub::OnCreated() {
    runtime().Service<TouchControls>().Adopt(*this);
}

void TouchInputHub::OnDisabled() {
    if (auto* controls = runtime().FindService<TouchControls>())
        LetGoOfKeys(*controls);
}

void TouchInputHub::ApplyKeyboard(TouchControls& controls) {
    if (!keyboard) {
        LetGoOfKeys(controls);
        return;
    }
    const auto& keys = runtime().Service<engine::Keyboard>();
    std::map<std::string_view, bool> buttons;
    std::map<std::string_view, float> axes;
    for (const KeyBinding& binding : KeyboardBindings::Table()) {
        const bool down = keys.GetKey(binding.key);
        if (binding.kind == KeyBinding::Kind::Button)
            buttons[binding.control] = buttons[binding.control] || down;
        else if (down)
            axes[binding.control] += binding.direction;
    }

    // A key acts on its edges, as a finger does: holding it while the button is hidden and
    // then shown does not press it.
    for (const auto& [name, down] : buttons) {
        bool& was = held_[std::string(name)];
        if (down == was)
            continue;
        was = down;
        for (TouchButton* button : controls.ButtonsNamed(name)) {
            if (down)
                button->Press();
            else
                button->Release();
        }
    }

    auto axis = [&](const std::string& name) {
        auto it = axes.find(name);
        return it == axes.end() ? 0.0f : it->second;
    };
    for (TouchJoystick* stick : controls.Joysticks())
        stick->SetKeyInput({axis(stick->horizontalAxis), axis(stick->verticalAxis)});
}

void TouchInputHub::LetGoOfKeys(TouchControls& controls) {
    for (auto& [name, down] : held_) {
        if (!down)
            continue;
        down = false;
        for (TouchButton* button : controls.ButtonsNamed(name))
            button->Release();
    }
    for (TouchJoystick* stick : controls.Joysticks())
        stick->SetKeyInput(glm::vec2(0.0f));
}

}  // namespace mirewind::touch
