/*
 * Turns key reports that arrive at any moment into a state that holds still for a frame. Press and
 * Release only note edges; Sample, run by the runtime in its BeforeFrame phase, turns them into
 * the values the queries read until the next sample.
 */
#include "platform/engine/Keyboard.h"

#include "platform/engine/Runtime.h"

namespace mirewind::engine {

Keyboard::Keyboard(Runtime& runtime) : runtime_(runtime) {
    system_ = runtime_.AddSystem(Runtime::Phase::BeforeFrame, [this] { Sample(); });
}

Keyboard::~Keyboard() {
    runtime_.RemoveSystem(system_);
}

void Keyboard::Press(std::string_view key) {
    auto it = keys_.try_emplace(std::string(key)).first;
    // A repeated press of a key already down adds no second edge.
    if (it->second.touched)
        return;
    it->second.touched = true;
    it->second.pressedSinceSample = true;
}

void Keyboard::Release(std::string_view key) {
    auto it = keys_.find(key);
    if (it == keys_.end() || !it->second.touched)
        return;
    it->second.touched = false;
    it->second.releasedSinceSample = true;
}

void Keyboard::Sample() {
    anyHeld_ = false;
    for (auto& [name, key] : keys_) {
        key.wentDown = key.pressedSinceSample;
        key.wentUp = key.releasedSinceSample;
        // Press and Release between two samples leave touched false, yet wentDown keeps held true
        // for this one frame, with wentUp true as well; the next sample clears all three.
        key.held = key.touched || key.wentDown;
        key.pressedSinceSample = false;
        key.releasedSinceSample = false;
        anyHeld_ = anyHeld_ || key.held;
    }
}

const Keyboard::Key* Keyboard::Find(std::string_view key) const {
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
}

bool Keyboard::GetKey(std::string_view key) const {
    const Key* k = Find(key);
    return k && k->held;
}

bool Keyboard::GetKeyDown(std::string_view key) const {
    const Key* k = Find(key);
    return k && k->wentDown;
}

bool Keyboard::GetKeyUp(std::string_view key) const {
    const Key* k = Find(key);
    return k && k->wentUp;
}

bool Keyboard::AnyKeyDown() const {
    for (const auto& [name, key] : keys_)
        if (key.wentDown)
            return true;
    return false;
}

}  // namespace mirewind::engine
