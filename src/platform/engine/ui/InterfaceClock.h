#pragma once

#include <cstdint>

namespace mirewind::engine {

// Rises with every change of a field the interface shows (a text's words, an image's fill, a
// button's interactable flag, a canvas's order, a rectangle's layout), so that a reader of the
// interface (the view) can tell nothing in it changed without looking at any element. The
// interface components' setters tick it when a value differs; their fields are private, so
// nothing writes past it. Per thread, as the transforms' change clock is: runtimes on two
// threads never share it, and a tick another runtime of the thread makes only costs a look.
class InterfaceClock {
  public:
    static std::uint64_t Now() { return last_; }
    static void Tick() { ++last_; }

  private:
    inline static thread_local std::uint64_t last_ = 0;
};

}  // namespace mirewind::engine
