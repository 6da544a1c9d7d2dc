/*
 * Holds a fixed table from keys to axes and buttons and hands it out as a view of static storage,
 * so the span stays valid for the whole run.
 */
#include "platform/touch/KeyboardBindings.h"

#include <array>

namespace mirewind::touch {

namespace {

using Kind = KeyBinding::Kind;

// One control may have several keys: "shift" and "f" both stand for "Run", and each axis has a +1
// and a -1 key.
constexpr std::array kBindings{
    KeyBinding{"w", Kind::Axis, "Vertical", 1.0f},
    KeyBinding{"s", Kind::Axis, "Vertical", -1.0f},
    KeyBinding{"d", Kind::Axis, "Horizontal", 1.0f},
    KeyBinding{"a", Kind::Axis, "Horizontal", -1.0f},
    KeyBinding{"right", Kind::Axis, "FreeAim X", 1.0f},
    KeyBinding{"left", Kind::Axis, "FreeAim X", -1.0f},
    KeyBinding{"up", Kind::Axis, "FreeAim Y", 1.0f},
    KeyBinding{"down", Kind::Axis, "FreeAim Y", -1.0f},
    KeyBinding{"j", Kind::Button, "Action"},
    KeyBinding{"e", Kind::Button, "Aim"},
    KeyBinding{"r", Kind::Button, "Reload"},
    KeyBinding{"shift", Kind::Button, "Run"},
    KeyBinding{"f", Kind::Button, "Run"},
};

}  // namespace

std::span<const KeyBinding> KeyboardBindings::Table() {
    return kBindings;
}

}  // namespace mirewind::touch
