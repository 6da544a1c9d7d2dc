#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/InputRecord.h"

namespace mirewind::engine {

class Runtime;

// The one door input comes through (a runtime service). Input is queued between frames into the
// record of the next frame; Runtime::Step applies that record before anything else in the frame:
// key edges go to the keyboard, clicks run their buttons, and the readers that other layers add
// (the touch controls, the input functions' axes) take what is theirs, in that order. A click
// queued while a frame runs waits for the next one.
class InputQueue {
  public:
    explicit InputQueue(Runtime& runtime);
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    void Key(std::string_view key, bool down);
    void Axis(std::string_view axis, float value);
    void Touch(ObjectId control, TouchPhase phase, glm::vec2 position = glm::vec2(0.0f));
    void Click(ObjectId button);
    // Appends a whole record (a replay's, say) to the next frame's.
    void Queue(const InputRecord& record);

    // What the next frame will get, and what the last frame got.
    const InputRecord& Pending() const { return pending_; }
    const InputRecord& Applied() const { return applied_; }

    using Reader = std::function<void(const InputRecord&)>;
    int AddReader(Reader reader);
    void RemoveReader(int id);

    // The input point of the frame; Runtime::Step calls it first.
    void Apply();

  private:
    void RunClick(ObjectId id);

    Runtime& runtime_;
    InputRecord pending_;
    InputRecord applied_;
    std::vector<std::pair<int, Reader>> readers_;
    int nextReader_ = 1;
};

}  // namespace mirewind::engine
