#pragma once

#include <chrono>
#include <optional>

namespace mirewind {

// The wall clock the game reads real-world moments from (a runtime service): the system
// clock, unless a moment was fixed in its place. The lottery's wait between plays is kept in
// real time, and tests fix the moment to check it.
class UtcClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint Now() const;
    // From now on Now answers `moment` until it is moved or the system clock is back.
    void Fix(TimePoint moment) { fixed_ = moment; }
    // Moves the fixed moment on (a clock still on the system time is fixed at its now first).
    void Advance(std::chrono::milliseconds by);
    void UseSystemClock() { fixed_.reset(); }

  private:
    std::optional<TimePoint> fixed_;
};

}  // namespace mirewind
