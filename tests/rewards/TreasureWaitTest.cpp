#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "core/ACUtil.h"
#include "rewards/TreasureDataCheck.h"
#include "rewards/TreasureFixture.h"
#include "rewards/UtcClock.h"

namespace mirewind {
namespace {

using namespace std::chrono_literals;
using engine::LogLevel;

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
    static std::string Stored() {
        return ACUtil::GetGlobalString(ACUtil::GVAR_CAN_PLAY_TIME_MILLIS);
    }
    static int MinutesLeft() { return ACUtil::GetLocalInt(ACUtil::ENTRANCE_VAR_REMAINING_MINUTE); }
};

TEST_F(TreasureWaitTest, TheClockReadsWholeMillisecondsSince1970) {
    EXPECT_EQ(Treasure()->CurrentTimeMillis(), kMomentMillis);
    rt.Service<UtcClock>().Fix(UtcClock::TimePoint(std::chrono::microseconds(1'234'999)));
    EXPECT_EQ(Treasure()->CurrentTimeMillis(), 1234) << "the fraction is cut off";
    rt.Service<UtcClock>().UseSystemClock();
    const std::int64_t now = Treasure()->CurrentTimeMillis();
    EXPECT_GT(now, kMomentMillis - 366LL * 24 * 3600 * 1000) << "the system clock is back";
}

TEST_F(TreasureWaitTest, ThePlayMomentIsStoredHalfAnHourAheadAndCountedDownInWholeMinutes) {
    Treasure()->StoreLastPlayTimeMillis();
    EXPECT_EQ(Stored(), std::to_string(kMomentMillis + 1'800'000));

    struct Case {
        std::chrono::milliseconds later;
        int minutes;
    };
    for (Case c : {Case{0ms, 30}, Case{1ms, 29}, Case{45s, 29}, Case{29min, 1},
                   Case{29min + 1ms, 0}, Case{30min, 0}, Case{31min - 1ms, 0}, Case{31min, -1},
                   Case{40min, -10}, Case{40min + 59s, -10}, Case{24h, -1410}}) {
        SCOPED_TRACE(std::to_string(c.later.count()) + " ms later");
        rt.Service<UtcClock>().Fix(Moment(kMomentMillis) + c.later);
        log.Clear();
        Treasure()->CheckRemainingMinute();
        EXPECT_EQ(MinutesLeft(), c.minutes);
        EXPECT_TRUE(Logged(LogLevel::Info, "millis:" + Stored()));
        EXPECT_TRUE(Logged(LogLevel::Info, "remaining:" + std::to_string(c.minutes)));
    }
}

TEST_F(TreasureWaitTest, AStoredMomentThatIsNoNumberIsAnErrorAndLeavesTheMinutesAlone) {
    for (const char* stored :
         {"", "abc", "12x", " 1798009200000", "1798009200000 ", "1.5e12", "+-1",
          "99999999999999999999", "-9223372036854775808", "9223372036854775807"}) {
        SCOPED_TRACE(stored);
        ACUtil::SetGlobalString(ACUtil::GVAR_CAN_PLAY_TIME_MILLIS, stored);
        ACUtil::SetLocalInt(ACUtil::ENTRANCE_VAR_REMAINING_MINUTE, 77);
        log.Clear();
        Treasure()->CheckRemainingMinute();
        EXPECT_EQ(MinutesLeft(), 77);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
}

TEST_F(TreasureWaitTest, AMomentBefore1970StillCountsDown) {
    ACUtil::SetGlobalString(ACUtil::GVAR_CAN_PLAY_TIME_MILLIS, "-60000");
    rt.Service<UtcClock>().Fix(Moment(-180'000));
    Treasure()->CheckRemainingMinute();
    EXPECT_EQ(MinutesLeft(), 2);
}

}  // namespace
}  // namespace mirewind
