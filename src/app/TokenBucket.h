#pragma once

namespace mirewind {

// At most `rate` takes a second on average, with bursts of up to `capacity`: the bucket holds
// `capacity` tokens at the start and fills at `rate` a second of the clock the caller reads
// (monotonic seconds; a clock that goes back fills nothing).
class TokenBucket {
  public:
    TokenBucket(double rate, double capacity, double now)
        : rate_(rate), capacity_(capacity), tokens_(capacity), last_(now) {}

    // Takes one token if there is one.
    bool Take(double now);

  private:
    double rate_;
    double capacity_;
    double tokens_;
    double last_;
};

}  // namespace mirewind
