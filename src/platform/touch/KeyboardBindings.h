#pragma once

#include <span>
#include <string_view>

namespace mirewind::touch {

// Which keyboard key stands in for which touch control, for play without a touch screen
// (headless runs, the terminal). docs/controls.md shows the same table to players.
struct KeyBinding {
    enum class Kind { Axis, Button };
    std::string_view key;
    Kind kind;
    // An axis name a stick carries, or a button name.
    std::string_view control;
    // For an axis: where the key pushes it (+1 or -1).
    float direction = 0.0f;
};

class KeyboardBindings {
  public:
    KeyboardBindings() = delete;

    static std::span<const KeyBinding> Table();
};

}  // namespace mirewind::touch
