/*
 * Refills on demand: a take first credits the time since the last refill, then spends one token.
 */
#include "app/TokenBucket.h"

#include <algorithm>

namespace mirewind {

bool TokenBucket::Take(double now) {
    if (now > last_) {
        tokens_ = std::min(capacity_, tokens_ + (now - last_) * rate_);
        last_ = now;
    }
    if (tokens_ < 1.0)
        return false;
    tokens_ -= 1.0;
    return true;
}

}  // namespace mirewind
