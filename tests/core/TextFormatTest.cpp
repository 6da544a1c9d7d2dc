/*
 * Checks the texts that TextFormat builds from numbers, in two groups. The parameterised fixture
 * starts a runtime for each of three cultures and compares grouped numbers and percentages with
 * that culture's row, then shows that the plain texts come out the same in each. The other tests
 * start no runtime and pin padding, signs and fixed wording.
 */
#include "core/TextFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"

namespace mirewind {
namespace {

// U+00A0 NO-BREAK SPACE, before the German percent sign.
const std::string kNbsp = "\xC2\xA0";

// A running runtime whose device formats in `culture`.
class TextFormatTest : public ::testing::TestWithParam<const char*> {
  protected:
    static engine::Settings CultureSettings(const char* culture) {
        engine::Settings settings;
        settings.Set("device.culture", std::string(culture));
        return settings;
    }
    // GetParam() is read while the fixture is being built, so the culture is set before the test
    // body formats anything.
    engine::Runtime runtime_{CultureSettings(GetParam())};
};

struct CultureRow {
    std::string culture;
    std::string grouped;
    std::string percent2;
    std::string percent1;
    // Expected for a number that is already in percent: 50.0 gives "50,0%" in German, without a
    // space. Percent takes a fraction instead, so 0.5 gives 50, and puts the no-break space in.
    std::string decimalPercent;
};

// Uses kNbsp during its own initialisation, so kNbsp has to stay defined above it.
const CultureRow kCultureRows[] = {
    {"en-US", "1,234,567", "50.00%", "25.0%", "50.0%"},
    {"ja-JP", "1,234,567", "50.00%", "25.0%", "50.0%"},
    {"de-DE", "1.234.567", "50,00" + kNbsp + "%", "25,0" + kNbsp + "%", "50,0%"},
};

const CultureRow& RowOf(const std::string& culture) {
    for (const auto& row : kCultureRows)
        if (row.culture == culture)
            return row;
    // Records a failure without leaving the function, which must still return a reference to a
    // real row.
    ADD_FAILURE() << "no row for " << culture;
    return kCultureRows[0];
}

TEST_P(TextFormatTest, CultureDependentFormatsFollowTheDevice) {
    const CultureRow& row = RowOf(GetParam());
    EXPECT_EQ(TextFormat::Grouped(1234567), row.grouped);
    EXPECT_EQ(TextFormat::Percent(0.5, 2), row.percent2);
    EXPECT_EQ(TextFormat::Percent(0.25, 1), row.percent1);
    EXPECT_EQ(TextFormat::DecimalPercent(50.0), row.decimalPercent);
}

// The plain texts are the same in every culture: no group separator creeps into them.
TEST_P(TextFormatTest, PlainTextsIgnoreTheCulture) {
    EXPECT_EQ(TextFormat::Plain(1234567), "1234567");
    EXPECT_EQ(TextFormat::Plus(1234), "+1234");
    EXPECT_EQ(TextFormat::Ammo(12345), "Ammo:12345");
    EXPECT_EQ(TextFormat::Soul(2), "Soul: 2/4");
    EXPECT_EQ(TextFormat::Level(1000), "Lv.1000");
    EXPECT_EQ(TextFormat::ClockTime(1234, 5), "1234:05");
}

INSTANTIATE_TEST_SUITE_P(Cultures, TextFormatTest, ::testing::Values("en-US", "ja-JP", "de-DE"));

// The sign does not count towards the two digits, so -1 becomes "-01". INT_MIN is listed because
// its magnitude does not fit in an int and plain negation would overflow.
TEST(TextFormatPlainTest, TwoDigitsPadsAfterTheSign) {
    const struct {
        int value;
        const char* text;
    } table[] = {
        {0, "00"},
        {3, "03"},
        {23, "23"},
        {100, "100"},
        {-1, "-01"},
        {-12, "-12"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(TextFormat::TwoDigits(row.value), row.text);
    }
}

TEST(TextFormatPlainTest, FixedTexts) {
    EXPECT_EQ(TextFormat::ClockTime(3, 0), "03:00");
    EXPECT_EQ(TextFormat::ClockTime(23, 5), "23:05");
    EXPECT_EQ(TextFormat::ClockTime(7, -1), "07:-01");
    EXPECT_EQ(TextFormat::Plus(2), "+2");
    EXPECT_EQ(TextFormat::Ammo(30), "Ammo:30");
    EXPECT_EQ(TextFormat::Ammo(-3), "Ammo:-3");
    EXPECT_EQ(TextFormat::Soul(0), "Soul: 0/4");
    EXPECT_EQ(TextFormat::SoulOnExtraStage(), "Soul: ---");
    EXPECT_EQ(TextFormat::Level(0), "Lv.0");
}

}  // namespace
}  // namespace mirewind
