#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/InputRecord.h"
#include "platform/engine/ObjectId.h"

namespace mirewind {

// One message from the page of `mirewind play --web`: a line of compact JSON with its kind in
// "t". docs/controls.md ("In the browser") lists them:
//
//   {"t":"key","key":"w","down":1,"seq":7}          a key going down (1) or up (0)
//   {"t":"axis","axis":"Horizontal","v":0.5}         an axis held at a value in -1..1
//   {"t":"touch","id":"41.1","phase":"move","x":0.5,"y":-1}
//                                                    a finger on a touch control by its id
//   {"t":"click","id":"7.1"}                         an interface button clicked, by its id
//   {"t":"control"}                                  this page takes the controls
//   {"t":"step","frames":10}                         run frames (sessions that run on request,
//                                                    and a replay)
//   {"t":"pause","paused":1}                         a replay stops (1) or goes on (0)
//   {"t":"speed","v":2}                              a replay's game seconds a real second
//   {"t":"seek","frame":3000}                        a replay goes to the end of that frame
//
// "seq" (any input message, optional) is the page's own count, answered once the frame that
// applied the input is over, so the page can time how long its input took to reach the game.
// Parsing is strict: an unknown kind, an unknown or missing field, a value of the wrong type
// or out of range is refused with a reason, and nothing of the message is taken.
struct WebMessage {
    enum class Kind { Key, Axis, Touch, Click, Control, Step, Pause, Speed, Seek };

    static constexpr int kMaxStepFrames = 600;
    static constexpr double kMinSpeed = 0.05;
    static constexpr double kMaxSpeed = 20.0;
    static constexpr size_t kMaxNameLength = 32;

    Kind kind = Kind::Control;
    std::string name;    // the key or the axis
    bool down = false;   // a key going down; a replay paused
    float value = 0.0f;  // an axis's value; a replay's speed
    engine::ObjectId id;
    engine::TouchPhase phase = engine::TouchPhase::Down;
    glm::vec2 position{0.0f};
    int frames = 0;
    std::int64_t seek = 0;  // the frame a replay goes to
    std::optional<std::int64_t> seq;

    // The message, or nothing with `reason` saying what is wrong with it.
    static std::optional<WebMessage> Parse(std::string_view text, std::string* reason);

    // Whether the message is input for the game (a key, an axis, a touch or a click).
    bool IsInput() const;
    // Adds the input to `record`; a message that is not input adds nothing.
    void AppendTo(engine::InputRecord& record) const;

    // Whether the keyboard names this key: a letter, a digit, an arrow ("up"), or one of
    // "space", "return", "escape", "tab", "backspace", "shift".
    static bool IsKeyName(std::string_view key);
    // "index.generation" as ObjectId::ToString writes it, generation above 0.
    static std::optional<engine::ObjectId> ParseId(std::string_view text);
};

}  // namespace mirewind
