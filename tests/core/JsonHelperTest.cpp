/*
 * Pins down how comma-separated text turns into lists and back. Integers are parsed strictly, with
 * one bad piece rejecting the whole text, while strings are cut at each comma and otherwise left
 * as they are.
 */
#include <gtest/gtest.h>

#include "core/JsonHelper.h"

namespace mirewind {
namespace {

struct IntSplitCase {
    const char* text;
    std::vector<int> expected;
};

TEST(JsonHelper, SplitCommaIntReadsEveryPiece) {
    // Blanks around a number and a leading sign are accepted, and both ends of the int range fit.
    const IntSplitCase cases[] = {
        {"", {}},
        {"7", {7}},
        {"3,-2, 5", {3, -2, 5}},
        {" +4 ,\t-0", {4, 0}},
        {"2147483647,-2147483648", {2147483647, -2147483648}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonHelper::SplitCommaInt(c.text), c.expected) << c.text;
    EXPECT_TRUE(JsonHelper::SplitCommaInt(std::nullopt).empty());
}

TEST(JsonHelper, SplitCommaIntRejectsAnyBadPieceWhole) {
    // Covers empty pieces, trailing characters, a doubled sign, hexadecimal and 2147483648, one
    // past the largest int. A blank text throws, although an empty one gives an empty list.
    const char* bad[] = {"1,,2", ",1", "1,", "x", "1,2a", "2147483648", "+-1", " ", "1 2", "0x10"};
    for (const char* text : bad)
        EXPECT_THROW(JsonHelper::SplitCommaInt(text), FormatError) << '"' << text << '"';
}

TEST(JsonHelper, SplitAndJoinStrings) {
    using V = std::vector<std::string>;
    // Empty pieces and blanks survive, yet an empty text gives no pieces rather than one empty
    // piece.
    EXPECT_EQ(JsonHelper::SplitCommaString("a,,b"), (V{"a", "", "b"}));
    EXPECT_EQ(JsonHelper::SplitCommaString("a,"), (V{"a", ""}));
    EXPECT_EQ(JsonHelper::SplitCommaString(" a "), (V{" a "}));
    EXPECT_TRUE(JsonHelper::SplitCommaString("").empty());
    EXPECT_TRUE(JsonHelper::SplitCommaString(std::nullopt).empty());

    EXPECT_EQ(JsonHelper::JoinInt({}), "");
    EXPECT_EQ(JsonHelper::JoinInt({1, 20, 300}), "1,20,300");
    EXPECT_EQ(JsonHelper::JoinInt({-5, 1234567}), "-5,1234567");
    EXPECT_EQ(JsonHelper::JoinString({}), "");
    EXPECT_EQ(JsonHelper::JoinString({"x", "", "y"}), "x,,y");

    // A comma inside a string splits it in two on the way back.
    EXPECT_EQ(JsonHelper::SplitCommaString(JsonHelper::JoinString({"a,b", "c"})),
              (V{"a", "b", "c"}));
    EXPECT_EQ(JsonHelper::SplitCommaInt(JsonHelper::JoinInt({3, -2, 5})),
              (std::vector<int>{3, -2, 5}));
}

}  // namespace
}  // namespace mirewind
