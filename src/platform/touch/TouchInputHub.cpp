/*
 * Translates held keys into presses on buttons and pushes on sticks. TouchControls calls
 * ApplyKeyboard before it samples the controls; each call gathers the keys by control, sends
 * buttons only the changes since the last reading, and gives every stick its current key input.
 * LetGoOfKeys undoes both when the keyboard is switched off or the hub is disabled. Positions in
 * held_ and buttonsDown_ follow the sorted button names of TableControls.
 */
#include "platform/touch/TouchInputHub.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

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

namespace {

// The controls of the key table, each once: the buttons in name order (the order their edges
// are applied in) and the axes. The table never changes, so this is worked out once.
struct TableControls {
    std::vector<std::string_view> buttons;
    std::vector<std::string_view> axes;

    static const TableControls& Get() {
        static const TableControls controls = [] {
            TableControls c;
            for (const KeyBinding& binding : KeyboardBindings::Table())
                (binding.kind == KeyBinding::Kind::Button ? c.buttons : c.axes)
                    .push_back(binding.control);
            // Sorting puts equal names side by side, so unique can drop the repeats: "Run" is
            // bound to two keys but is listed once.
            for (auto* names : {&c.buttons, &c.axes}) {
                std::sort(names->begin(), names->end());
                names->erase(std::unique(names->begin(), names->end()), names->end());
            }
            return c;
        }();
        return controls;
    }
};

size_t IndexOf(const std::vector<std::string_view>& names, std::string_view name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

void TouchInputHub::ApplyKeyboard(TouchControls& controls) {
    if (!keyboard) {
        LetGoOfKeys(controls);
        return;
    }
    const auto& keys = runtime().Service<engine::Keyboard>();
    const bool anyHeld = keys.AnyKeyHeld();
    // The first frame with no key held still runs through, to release buttons and zero the sticks;
    // only the idle frames after it are skipped.
    if (!anyHeld && keysIdle_)
        return;
    keysIdle_ = !anyHeld;
    const TableControls& table = TableControls::Get();
    buttonsDown_.assign(table.buttons.size(), false);
    // held_ is resized without being cleared because it carries the last reading over, while the
    // other two start afresh each time.
    held_.resize(table.buttons.size(), false);
    axisValues_.assign(table.axes.size(), 0.0f);
    for (const KeyBinding& binding : KeyboardBindings::Table()) {
        if (!keys.GetKey(binding.key))
            continue;
        if (binding.kind == KeyBinding::Kind::Button)
            buttonsDown_[IndexOf(table.buttons, binding.control)] = true;
        else
            axisValues_[IndexOf(table.axes, binding.control)] += binding.direction;
    }

    // A key acts on its edges, as a finger does: holding it while the button is hidden and
    // then shown does not press it.
    for (size_t i = 0; i < table.buttons.size(); ++i) {
        const std::string_view name = table.buttons[i];
        const bool down = buttonsDown_[i];
        // With "shift" and "f" both down, letting go of one leaves "Run" down, so no release is
        // sent until both are up.
        if (down == held_[i])
            continue;
        held_[i] = down;
        size_t at = 0;
        while (TouchButton* button = controls.NextButtonNamed(name, at)) {
            if (down)
                button->Press();
            else
                button->Release();
        }
    }

    auto axis = [&](std::string_view name) {
        const size_t i = IndexOf(table.axes, name);
        // For a name no key drives, IndexOf gives the size of the list, and the axis reads 0.
        return i < axisValues_.size() ? axisValues_[i] : 0.0f;
    };
    for (const auto& stick : controls.sticks_)
        if (TouchJoystick* s = stick.Get())
            s->SetKeyInput({axis(s->horizontalAxis), axis(s->verticalAxis)});
}

void TouchInputHub::LetGoOfKeys(TouchControls& controls) {
    const TableControls& table = TableControls::Get();
    // held_ is still empty if the keys have never been read, and then no button is released.
    for (size_t i = 0; i < held_.size(); ++i) {
        if (!held_[i])
            continue;
        held_[i] = false;
        size_t at = 0;
        while (TouchButton* button = controls.NextButtonNamed(table.buttons[i], at))
            button->Release();
    }
    for (const auto& stick : controls.sticks_)
        if (TouchJoystick* s = stick.Get())
            s->SetKeyInput(glm::vec2(0.0f));
}

}  // namespace mirewind::touch
