#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// A clock that rises with every change of some kind of value, so that a reader (the view) can
// tell what changed without looking at everything that could have: the writers tick it when a
// value differs, and the last ticks are remembered with the component they came from. A tick
// may name no component, for a change that moves others too (a rectangle moves the interface
// below it). Each kind is its own clock (`Kind` a tag): InterfaceClock, StateClock.
//
// Per thread, as the transforms' change clock is: runtimes on two threads never share it, and
// a tick another runtime of the thread makes costs a reader only a look at an id it may not
// have.
template <typename Kind>
class ChangeClock {
  public:
    static std::uint64_t Now() { return last_; }
    // A change of `component`'s own values; an empty id for one that may move others.
    static void Tick(ObjectId component) {
        ++last_;
        recent_[last_ % kRecent] = component;
    }

    // Calls `visit(id)` for the component of each tick after `seen`, and answers true; or
    // answers false, visiting none, when that is more than the clock remembers or a tick
    // named no component (the reader then looks at everything).
    template <typename Visit>
    static bool ForEachSince(std::uint64_t seen, Visit&& visit) {
        if (seen > last_ || last_ - seen > kRecent)
            return false;
        for (std::uint64_t t = seen + 1; t <= last_; ++t)
            if (!recent_[t % kRecent])
                return false;
        for (std::uint64_t t = seen + 1; t <= last_; ++t)
            visit(recent_[t % kRecent]);
        return true;
    }

  private:
    static constexpr std::size_t kRecent = 32;
    inline static thread_local std::uint64_t last_ = 0;
    inline static thread_local ObjectId recent_[kRecent] = {};
};

// The fields the interface shows (a text's words, an image's fill, a button's interactable
// flag, a canvas's settings, a rectangle's layout): the interface components' setters tick it
// when a value differs; their fields are private, so nothing writes past it.
using InterfaceClock = ChangeClock<struct InterfaceChange>;

// The declared states of the types that say they tell of their changes (`TellsState` in
// their registry entry): whatever changes such a state ticks it with the component's id.
using StateClock = ChangeClock<struct StateChange>;

// What the view shows of a collider: the physics world ticks it with the collider's id as it
// places the collider's box or takes it into or out of its world, the trigger flag's setter as
// it changes, and an object's layer, with no id, as it changes (it moves all the object's
// colliders).
using ColliderClock = ChangeClock<struct ColliderChange>;

}  // namespace mirewind::engine
