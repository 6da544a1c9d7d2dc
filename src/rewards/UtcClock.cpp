/*
 * Answers the current wall-clock time, from the system clock or from a fixed moment that Advance
 * can push forward.
 */
#include "rewards/UtcClock.h"

#include "platform/engine/Runtime.h"

namespace mirewind {

UtcClock& UtcClock::Get() {
    return engine::Runtime::Current().Service<UtcClock>();
}

UtcClock::TimePoint UtcClock::Now() const {
    return fixed_ ? *fixed_ : std::chrono::system_clock::now();
}

void UtcClock::Advance(std::chrono::milliseconds by) {
    fixed_ = Now() + by;
}

}  // namespace mirewind
