#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/engine/ObjectId.h"

namespace mirewind::engine {

// Rises with every change of a field the interface shows (a text's words, an image's fill, a
// button's interactable flag, a canvas's settings, a rectangle's layout), so that a reader of
// the interface (the view) can tell what changed without looking at every element. The
// interface components' setters tick it when a value differs; their fields are private, so
// nothing writes past it. The last ticks are remembered with the component they came from; a
// layout's tick names none, since a rectangle moves every element below it.
//
// Per thread, as the transforms' change clock is: runtimes on two threads never share it, and
// a tick another runtime of the thread makes costs a reader only a look at an id it may not
// have.
class InterfaceClock {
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

}  // namespace mirewind::engine
