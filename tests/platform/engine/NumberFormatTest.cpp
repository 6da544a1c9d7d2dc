/*
 * Checks the text that NumberFormat produces for grouped integers, percentages and fixed decimals
 * in several cultures. Each table row pairs a value with its expected text per culture, and the
 * loops compare every row against calls that name the culture. Calls without a culture depend on
 * shared state instead: they follow the device of the running Runtime, so in those tests the point
 * at which the Runtime is built matters.
 */
#include "platform/engine/NumberFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "platform/engine/Runtime.h"

namespace mirewind::engine {
namespace {

// U+202F NARROW NO-BREAK SPACE, the French group separator, in UTF-8.
const std::string kNnbsp = "\xE2\x80\xAF";

// The en-US text also serves as the expectation for ja-JP and for the invariant fallback.
struct GroupedRow {
    int value;
    std::string enUS;
    std::string deDE;
    std::string frFR;
};

TEST(NumberFormatTest, GroupedInEachCulture) {
    // Groups of three are counted from the right, so 999 gets no separator and 1234567 gets two.
    // INT_MIN has no positive counterpart in int, so this row would expose code that drops the
    // sign by negating an int.
    const GroupedRow table[] = {
        {0, "0", "0", "0"},
        {999, "999", "999", "999"},
        {1000, "1,000", "1.000", "1" + kNnbsp + "000"},
        {20000, "20,000", "20.000", "20" + kNnbsp + "000"},
        {1234567, "1,234,567", "1.234.567", "1" + kNnbsp + "234" + kNnbsp + "567"},
        {-1234567, "-1,234,567", "-1.234.567", "-1" + kNnbsp + "234" + kNnbsp + "567"},
        {INT_MIN, "-2,147,483,648", "-2.147.483.648",
         "-2" + kNnbsp + "147" + kNnbsp + "483" + kNnbsp + "648"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(NumberFormat::Grouped(row.value, "en-US"), row.enUS);
        EXPECT_EQ(NumberFormat::Grouped(row.value, "ja-JP"), row.enUS);
        EXPECT_EQ(NumberFormat::Grouped(row.value, "de-DE"), row.deDE);
        EXPECT_EQ(NumberFormat::Grouped(row.value, "fr-FR"), row.frFR);
        EXPECT_EQ(NumberFormat::Grouped(row.value, "pt-BR"), row.enUS) << "unknown: invariant";
        EXPECT_EQ(NumberFormat::Grouped(row.value, ""), row.enUS);
    }
    // Culture names match whatever their case.
    EXPECT_EQ(NumberFormat::Grouped(20000, "DE-de"), "20.000");
}

TEST(NumberFormatTest, GroupedFollowsTheDeviceCultureOfTheRunningRuntime) {
    // Has to run before the Runtime below is built, as it checks the result without one.
    EXPECT_EQ(NumberFormat::Grouped(20000), "20,000") << "no runtime: invariant";
    Settings settings;
    settings.Set("device.culture", "de-DE");
    Runtime rt(settings);
    EXPECT_EQ(NumberFormat::Grouped(20000), "20.000");
    // A changed culture applies from the next call on, with no new Runtime.
    rt.GetDevice().SetCulture("ja-JP");
    EXPECT_EQ(NumberFormat::Grouped(1234567), "1,234,567");
    rt.GetDevice().SetCulture("fr-FR");
    EXPECT_EQ(NumberFormat::Grouped(1000), "1" + kNnbsp + "000");
}

// U+00A0 NO-BREAK SPACE, which sits between a German number and its percent sign.
const std::string kNbsp = "\xC2\xA0";

// A fraction of 1.0 means 100 percent; decimals counts the digits after the decimal separator.
struct PercentRow {
    double fraction;
    int decimals;
    std::string enUS;
    std::string deDE;
};

TEST(NumberFormatTest, PercentInEachCulture) {
    // Rounding works on the percentage: 0.123456 is 12.3456 percent and gives 12.35, while 0.9999
    // is 99.99 and carries over to 100.0. Large results are grouped as well. A value that rounds
    // to zero loses its minus sign, and a negative number of decimals counts as 0.
    const PercentRow table[] = {
        {0.0, 2, "0.00%", "0,00" + kNbsp + "%"},
        {0.5, 2, "50.00%", "50,00" + kNbsp + "%"},
        {0.25, 1, "25.0%", "25,0" + kNbsp + "%"},
        {1.0, 1, "100.0%", "100,0" + kNbsp + "%"},
        {0.123456, 2, "12.35%", "12,35" + kNbsp + "%"},
        {0.9999, 1, "100.0%", "100,0" + kNbsp + "%"},
        // 1/16 and 1/8 are exact in binary, so these are true midpoints: away from zero.
        {0.0625, 1, "6.3%", "6,3" + kNbsp + "%"},
        {0.125, 0, "13%", "13" + kNbsp + "%"},
        {-0.0625, 1, "-6.3%", "-6,3" + kNbsp + "%"},
        // 0.7 lies just below 0.7 in binary; that must not turn 70.0 into 69.9 or 70.1.
        {0.7, 1, "70.0%", "70,0" + kNbsp + "%"},
        {12.345678, 2, "1,234.57%", "1.234,57" + kNbsp + "%"},
        {-0.00001, 1, "0.0%", "0,0" + kNbsp + "%"},
        {0.5, -3, "50%", "50" + kNbsp + "%"},
    };
    for (const auto& row : table) {
        // Both numbers go into the trace because the fraction alone is ambiguous: 0.5 appears in
        // two rows.
        SCOPED_TRACE(::testing::Message() << row.fraction << " with " << row.decimals);
        EXPECT_EQ(NumberFormat::Percent(row.fraction, row.decimals, "en-US"), row.enUS);
        EXPECT_EQ(NumberFormat::Percent(row.fraction, row.decimals, "ja-JP"), row.enUS);
        EXPECT_EQ(NumberFormat::Percent(row.fraction, row.decimals, "de-DE"), row.deDE);
    }
    // French separates the sign with the narrow space, not the wider one used in German.
    EXPECT_EQ(NumberFormat::Percent(0.5, 1, "fr-FR"), "50,0" + kNnbsp + "%");
    // Unlike grouping, the invariant percent text differs from en-US: it has an ordinary space
    // before the sign.
    EXPECT_EQ(NumberFormat::Percent(0.5, 1, "pt-BR"), "50.0 %") << "unknown: invariant";
}

TEST(NumberFormatTest, PercentOfNonFiniteValuesHasNoSign) {
    // NaN and the infinities come out as bare symbols, with no percent sign and no decimals; only
    // negative infinity keeps a minus.
    EXPECT_EQ(NumberFormat::Percent(std::numeric_limits<double>::quiet_NaN(), 2, "en-US"), "NaN");
    EXPECT_EQ(NumberFormat::Percent(std::numeric_limits<double>::infinity(), 2, "de-DE"), "\u221E");
    EXPECT_EQ(NumberFormat::Percent(-std::numeric_limits<double>::infinity(), 2, "en-US"),
              "-\u221E");
}

TEST(NumberFormatTest, FixedInEachCultureHasNoGroups) {
    struct Row {
        double value;
        int decimals;
        std::string enUS;
        std::string deDE;
    };
    // -2.25 is exact in binary and so a true midpoint, rounded away from zero to -2.3. 99.96
    // carries over into a third digit before the separator, and 12345.5 shows that thousands stay
    // ungrouped.
    const Row table[] = {
        {50.0, 1, "50.0", "50,0"},
        {12.34, 1, "12.3", "12,3"},
        {0.05, 1, "0.1", "0,1"},
        {99.96, 1, "100.0", "100,0"},
        {12345.5, 1, "12345.5", "12345,5"},
        {-2.25, 1, "-2.3", "-2,3"},
        {7.0, 0, "7", "7"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(NumberFormat::Fixed(row.value, row.decimals, "en-US"), row.enUS);
        EXPECT_EQ(NumberFormat::Fixed(row.value, row.decimals, "ja-JP"), row.enUS);
        EXPECT_EQ(NumberFormat::Fixed(row.value, row.decimals, "de-DE"), row.deDE);
    }
}

TEST(NumberFormatTest, PercentAndFixedFollowTheDeviceCulture) {
    Settings settings;
    settings.Set("device.culture", "de-DE");
    Runtime rt(settings);
    // Neither call names a culture, so the German text can only come from the Runtime's device.
    EXPECT_EQ(NumberFormat::Percent(0.5, 2), "50,00" + kNbsp + "%");
    EXPECT_EQ(NumberFormat::Fixed(0.5, 1), "0,5");
    rt.GetDevice().SetCulture("ja-JP");
    EXPECT_EQ(NumberFormat::Percent(0.5, 2), "50.00%");
}

}  // namespace
}  // namespace mirewind::engine
