/*
 * Pins the clock service to a known moment and reads it back through Treasure(), so the conversion
 * to whole milliseconds is checked without real time until the last step returns to the system
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "rewards/TreasureDataCheck.h"
#include "rewards/TreasureFixture.h"
#include "rewards/UtcClock.h"

namespace mirewind {
namespace {

// 2026-12-23 07:00:00 UTC.
constexpr std::int64_t kMomentMillis = 1'798'009'200'000;

class TreasureWaitTest : public test::TreasureTest {
  protected:
    TreasureWaitTest() {
        Open("Entrance");
        rt.Service<UtcClock>().Fix(Moment(kMomentMillis));
    }
    static UtcClock::TimePoint Moment(std::int64_t millis) {
        return UtcClock::TimePoint(std::chrono::milliseconds(millis));
    }
};

TEST_F(TreasureWaitTest, TheClockReadsWholeMillisecondsSince1970) {
    EXPECT_EQ(Treasure()->CurrentTimeMillis(), kMomentMillis);
    // 1,234,999 microseconds are 1234.999 milliseconds; rounding would give 1235.
    rt.Service<UtcClock>().Fix(UtcClock::TimePoint(std::chrono::microseconds(1'234'999)));
    EXPECT_EQ(Treasure()->CurrentTimeMillis(), 1234) << "the fraction is cut off";
    rt.Service<UtcClock>().UseSystemClock();
    const std::int64_t now = Treasure()->CurrentTimeMillis();
    // The bound lies 366 days before the pinned moment, in late December 2025.
    EXPECT_GT(now, kMomentMillis - 366LL * 24 * 3600 * 1000) << "the system clock is back";
}

}  // namespace
}  // namespace mirewind
