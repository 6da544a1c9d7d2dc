/*
 * Answers the system time until a moment is fixed; after that, time moves only through Advance or
 * a new Fix.
 */
#include "rewards/UtcClock.h"

#include "platform/engine/Runtime.h"

namespace mirewind {

UtcClock::TimePoint UtcClock::Now() const {
    return fixed_ ? *fixed_ : std::chrono::system_clock::now();
}

void UtcClock::Advance(std::chrono::milliseconds by) {
    fixed_ = Now() + by;
}

}  // namespace mirewind
