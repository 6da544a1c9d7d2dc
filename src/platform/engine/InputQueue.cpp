/*
 * Gathers input into a pending record and hands it out in one go when Apply runs. The queueing
 * calls only append to that record and do not check key names or ids. Apply passes the content on
 * in a fixed order: key edges to the keyboard, the whole record to the readers, then the clicks to
 * their buttons.
 */
#include "platform/engine/InputQueue.h"

#include <algorithm>

#include "platform/engine/Keyboard.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"

namespace mirewind::engine {

InputQueue::InputQueue(Runtime& runtime) : runtime_(runtime) {}

void InputQueue::Key(std::string_view key, bool down) {
    pending_.keys.push_back({std::string(key), down});
}

void InputQueue::Axis(std::string_view axis, float value) {
    pending_.axes.push_back({std::string(axis), value});
}

void InputQueue::Touch(ObjectId control, TouchPhase phase, glm::vec2 position) {
    pending_.touches.push_back({control, phase, position});
}

void InputQueue::Click(ObjectId button) {
    pending_.clicks.push_back(button);
}

void InputQueue::Queue(const InputRecord& record) {
    pending_.keys.insert(pending_.keys.end(), record.keys.begin(), record.keys.end());
    pending_.axes.insert(pending_.axes.end(), record.axes.begin(), record.axes.end());
    pending_.touches.insert(pending_.touches.end(), record.touches.begin(), record.touches.end());
    pending_.clicks.insert(pending_.clicks.end(), record.clicks.begin(), record.clicks.end());
}

int InputQueue::AddReader(Reader reader) {
    // Ids count up from 1 and are not reused, so removing the same id twice changes nothing.
    const int id = nextReader_++;
    readers_.emplace_back(id, std::move(reader));
    return id;
}

void InputQueue::RemoveReader(int id) {
    readers_.erase(std::remove_if(readers_.begin(), readers_.end(),
                                  [id](const auto& r) { return r.first == id; }),
                   readers_.end());
}

void InputQueue::Apply() {
    // The record is swapped out first: what its handlers queue goes to the next frame.
    std::swap(applied_, pending_);
    // After the swap this holds the previous frame's record, so it must be emptied before new
    // input is appended to it.
    pending_.Clear();
    if (applied_.Empty())
        return;
    if (!applied_.keys.empty()) {
        auto& keyboard = runtime_.Service<Keyboard>();
        for (const KeyEdge& edge : applied_.keys) {
            if (edge.down)
                keyboard.Press(edge.key);
            else
                keyboard.Release(edge.key);
        }
    }
    // Readers run in the order they were added, and not at all for an empty record.
    for (size_t i = 0; i < readers_.size(); ++i)
        readers_[i].second(applied_);
    for (ObjectId id : applied_.clicks)
        RunClick(id);
}

void InputQueue::RunClick(ObjectId id) {
    // The id is looked up only now, so a button destroyed since the click was queued is logged and
    // skipped.
    Component* target = runtime_.GetWorld().ComponentById(id);
    if (!target || !target->Type().IsA(Button::StaticType())) {
        Log::Info("input: the click on {} finds no button", id.ToString());
        return;
    }
    auto& button = static_cast<Button&>(*target);
    if (!button.Click())
        Log::Info("input: {} does not take the click", button.gameObject().Label());
}

}  // namespace mirewind::engine
