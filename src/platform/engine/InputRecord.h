#pragma once

#include <glm/vec2.hpp>

#include <string>
#include <vector>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// A key going down or up, by the keyboard's name for it ("space", "a").
struct KeyEdge {
    std::string key;
    bool down = true;
};

// An axis held at a value from this frame on, until another record sets it.
struct AxisValue {
    std::string axis;
    float value = 0.0f;
};

enum class TouchPhase { Down, Move, Up };

// A finger on an on-screen control, named by the control's id: down and up on a button; on a
// stick, a move gives its throw (-1..1 each way) and up lets it go back to rest.
struct TouchEvent {
    ObjectId control;
    TouchPhase phase = TouchPhase::Down;
    glm::vec2 position{0.0f};
};

// All the input of one frame, in the order it came. Whoever produces input (the autopilot,
// terminal play, scenarios, tests) fills one; the runtime applies it at the start of the next
// frame, and nothing reaches the game's input any other way.
struct InputRecord {
    std::vector<KeyEdge> keys;
    std::vector<AxisValue> axes;
    std::vector<TouchEvent> touches;
    // Interface buttons clicked, by the Button component's id.
    std::vector<ObjectId> clicks;

    bool Empty() const { return keys.empty() && axes.empty() && touches.empty() && clicks.empty(); }
    // Keeps the lists' room, so a steady stream of records allocates nothing.
    void Clear() {
        keys.clear();
        axes.clear();
        touches.clear();
        clicks.clear();
    }
};

}  // namespace mirewind::engine
