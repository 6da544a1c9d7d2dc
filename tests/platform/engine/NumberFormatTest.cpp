#include "platform/engine/NumberFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/engine/Runtime.h"

namespace mirewind::engine {
namespace {

// U+202F NARROW NO-BREAK SPACE, the French group separator, in UTF-8.
const std::string kNnbsp = "\xE2\x80\xAF";

struct GroupedRow {
    int value;
    std::string enUS;
    std::string deDE;
    std::string frFR;
};

TEST(NumberFormatTest, GroupedInEachCulture) {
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
    EXPECT_EQ(NumberFormat::Grouped(20000, "DE-de"), "20.000");
}

TEST(NumberFormatTest, GroupedFollowsTheDeviceCultureOfTheRunningRuntime) {
    EXPECT_EQ(NumberFormat::Grouped(20000), "20,000") << "no runtime: invariant";
    Settings settings;
    settings.Set("device.culture", "de-DE");
    Runtime rt(settings);
    EXPECT_EQ(NumberFormat::Grouped(20000), "20.000");
    rt.GetDevice().SetCulture("ja-JP");
    EXPECT_EQ(NumberFormat::Grouped(1234567), "1,234,567");
    rt.GetDevice().SetCulture("fr-FR");
    EXPECT_EQ(NumberFormat::Grouped(1000), "1" + kNnbsp + "000");
}

}  // namespace
}  // namespace mirewind::engine
