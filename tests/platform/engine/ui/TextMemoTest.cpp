/*
 * Checks that a memo keeps the text made for a set of values and calls the maker again only when
 * one of them changes. A counter in the maker tells a text that was made again from one that was
 * merely written again, which the label alone can't show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextMemo.h"

namespace mirewind::engine {
namespace {

// A label drawn from a count and a flag, as the heads-up display draws its lines each frame.
struct CountLabel {
    // Declared before the label because members initialise in this order and the label is a
    // component of this object.
    std::shared_ptr<GameObject> object = std::make_shared<GameObject>("Count");
    Text& label = object->AddComponent<Text>();
    TextMemo<int, bool> memo;
    int made = 0;

    void Draw(int count, bool final) {
        memo.Draw(
            label,
            [&] {
                ++made;
                return (final ? "Final: " : "Count: ") + std::to_string(count);
            },
            count, final);
    }
};

TEST(TextMemoTest, TheTextIsMadeAgainOnlyWhenItsValuesChange) {
    CountLabel c;
    c.Draw(3, false);
    EXPECT_EQ(c.label.GetText(), "Count: 3");
    c.Draw(3, false);
    c.Draw(3, false);
    EXPECT_EQ(c.made, 1);
    c.Draw(4, false);
    EXPECT_EQ(c.label.GetText(), "Count: 4");
    c.Draw(4, true);
    EXPECT_EQ(c.label.GetText(), "Final: 4");
    // Three makings for five draws: (3, false), (4, false) and (4, true). A change of the flag
    // alone counts.
    EXPECT_EQ(c.made, 3);
}

TEST(TextMemoTest, ALabelSomethingElseWroteOverReadsTheValuesAgain) {
    CountLabel c;
    c.Draw(0, false);
    c.label.SetText("overwritten");
    c.Draw(0, false);
    EXPECT_EQ(c.label.GetText(), "Count: 0");
    EXPECT_EQ(c.made, 1) << "the values did not change, so the kept text serves";

    // The same memo drawing into another label gives that one the text too.
    auto other = std::make_shared<GameObject>("Other");
    Text& second = other->AddComponent<Text>();
    // The values match the kept ones, so the maker must not run; its text would show up in the
    // label if it did.
    c.memo.Draw(
        second, [] { return std::string("never made"); }, 0, false);
    EXPECT_EQ(second.GetText(), "Count: 0");
}

TEST(TextMemoTest, AnEmptyReferenceShowsNothing) {
    TextMemo<int> memo;
    int made = 0;
    memo.Draw(
        Ref<Text>(), [&] { return std::to_string(++made); }, 1);
    EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace mirewind::engine
