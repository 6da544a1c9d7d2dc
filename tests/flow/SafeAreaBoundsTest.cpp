/*
 * Checks how interface elements are fitted to the part of the screen that is free of notches and
 * insets. Each test sets a safe area on a 1920 x 1080 device, loads a canvas and reads back what
 * the component did as the scene opened. Plain elements have their anchors limited to the area,
 * while a horizontal row keeps its anchors and has its padding set instead. The area has to be set
 * before the scene loads, because it is applied once and later changes are ignored.
 */
#include "flow/SafeAreaBounds.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/ui/HorizontalLayoutGroup.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind {
namespace {

using engine::ScreenRect;

// A 1920 x 1080 screen with a full-screen panel, a centred box already well inside every inset,
// and a row of buttons laid out by a horizontal layout group.
constexpr const char* kCanvas = R"({"objects": [
    {"name": "Panel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
        {"type": "SafeAreaBounds"}]},
    {"name": "Box", "components": [
        {"type": "RectTransform", "anchorMin": [0.3, 0.3], "anchorMax": [0.7, 0.7]},
        {"type": "SafeAreaBounds"}]},
    {"name": "Row", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
        {"type": "HorizontalLayoutGroup", "paddingLeft": 7, "paddingRight": 7},
        {"type": "SafeAreaBounds"}]}]})";

class SafeAreaBoundsTest : public engine::test::EngineTest {
  protected:
    SafeAreaBoundsTest() {
        rt.GetDevice().SetScreenSize(1920, 1080);
        content.Scene("Canvas", kCanvas);
    }
    // The area is given as left, bottom, width and height in pixels. Loading the canvas again
    // brings back its original anchors and padding, so no case inherits the result of the one
    // before.
    void LoadWith(ScreenRect safeArea) {
        rt.GetDevice().SetSafeArea(safeArea);
        ASSERT_TRUE(rt.Scenes().LoadNow("Canvas"));
    }
    // Use this only for objects that are in the scene and have a RectTransform, as neither lookup
    // is checked for null.
    engine::RectTransform& Rect(const char* name) const {
        return *world.Find(name)->GetComponent<engine::RectTransform>();
    }
    engine::HorizontalLayoutGroup& Row() const {
        return *world.Find("Row")->GetComponent<engine::HorizontalLayoutGroup>();
    }
};

TEST_F(SafeAreaBoundsTest, AnchorsAreClampedIntoTheSafeAreaWithTheBottomInsetGivenUp) {
    const struct {
        const char* why;
        ScreenRect area;
        glm::vec2 min, max;
    } table[] = {
        {"no notch", {0, 0, 1920, 1080}, {0, 0}, {1, 1}},
        {"a notch on the left", {132, 0, 1788, 1080}, {132.0f / 1920, 0}, {1, 1}},
        {"insets on both sides", {132, 0, 1656, 1080}, {132.0f / 1920, 0}, {1788.0f / 1920, 1}},
        {"an inset on the right only", {0, 0, 1800, 1080}, {0, 0}, {1800.0f / 1920, 1}},
        {"a bottom inset of 50", {0, 50, 1920, 1030}, {0, 0}, {1, 1}},
        {"a top inset of 40", {0, 0, 1920, 1040}, {0, 0}, {1, 1040.0f / 1080}},
    };
    // With insets on both sides the right edge is 132 + 1656 = 1788, so the panel's anchors run
    // from 132/1920 to 1788/1920. A bottom inset of 50 is stretched down to 0 while the top stays
    // at 50 + 1030 = 1080, which gives the full height. A top inset is kept: 1040/1080.
    for (const auto& row : table) {
        SCOPED_TRACE(row.why);
        LoadWith(row.area);
        EXPECT_FLOAT_EQ(Rect("Panel").AnchorMin().x, row.min.x);
        EXPECT_FLOAT_EQ(Rect("Panel").AnchorMin().y, row.min.y);
        EXPECT_FLOAT_EQ(Rect("Panel").AnchorMax().x, row.max.x);
        EXPECT_FLOAT_EQ(Rect("Panel").AnchorMax().y, row.max.y);
        // Anchors are limited and not rescaled into the area, so a box lying within every area in
        // the table must not move at all.
        EXPECT_EQ(Rect("Box").AnchorMin(), glm::vec2(0.3f, 0.3f)) << "already inside";
        EXPECT_EQ(Rect("Box").AnchorMax(), glm::vec2(0.7f, 0.7f));
    }
}

TEST_F(SafeAreaBoundsTest, ARowIsPaddedOnBothSidesOnlyWhenTheAreaStartsAWholePixelIn) {
    const struct {
        const char* why;
        ScreenRect area;
        int padding;
    } table[] = {
        {"no notch", {0, 0, 1920, 1080}, 0},
        {"a notch on the left", {132, 0, 1788, 1080}, 100},
        {"an inset on the right only", {0, 0, 1800, 1080}, 0},
        {"less than a pixel in", {0.5f, 0, 1919.5f, 1080}, 0},
        {"one pixel in", {1, 0, 1919, 1080}, 100},
    };
    // The scene gives the row a padding of 7, so an expected 0 shows that the component overwrites
    // it even when no inset applies. The left edge decides: 0.5 pixels in gives 0, 1 pixel in
    // gives 100 on both sides, and an inset on the right alone gives none.
    for (const auto& row : table) {
        SCOPED_TRACE(row.why);
        LoadWith(row.area);
        EXPECT_EQ(Row().paddingLeft, row.padding);
        EXPECT_EQ(Row().paddingRight, row.padding);
        EXPECT_EQ(Rect("Row").AnchorMin(), glm::vec2(0, 0)) << "a row keeps its anchors";
        EXPECT_EQ(Rect("Row").AnchorMax(), glm::vec2(1, 1));
    }
}

TEST_F(SafeAreaBoundsTest, TheAreaIsLoggedStretchedAndAppliedOnlyOnce) {
    LoadWith({132, 50, 1656, 1000});
    // The bottom of 50 becomes 0 and the height grows from 1000 to 1050, so the top edge stays
    // where it was.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "area:(x:132.00, y:0.00, width:1656.00, height:1050.00)"));
    const glm::vec2 fitted = Rect("Panel").AnchorMin();
    // If this area were followed, the panel's left anchor would move from 132/1920 to 400/1920
    // within the frames below.
    rt.GetDevice().SetSafeArea({400, 0, 1000, 1080});
    rt.Run(3);
    EXPECT_EQ(Rect("Panel").AnchorMin(), fitted) << "a later change is not followed";
}

TEST_F(SafeAreaBoundsTest, AnElementWithoutARectangleWarnsAndAnInvertedAreaDoesNotCrash) {
    content.Scene("Odd", R"({"objects": [
        {"name": "Loose", "components": [{"type": "SafeAreaBounds"}]},
        {"name": "Panel", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
            {"type": "SafeAreaBounds"}]}]})");
    // A width of -100 puts the right edge at 860, left of the left edge at 960.
    rt.GetDevice().SetSafeArea({960, 0, -100, 1080});
    ASSERT_TRUE(rt.Scenes().LoadNow("Odd"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SafeAreaBounds on Loose"));
    // The left anchor is first raised from 0 to 960/1920 and then lowered to 860/1920, because the
    // upper limit is applied last. The right anchor comes down from 1 to the same value, leaving a
    // panel with no width between its anchors.
    EXPECT_FLOAT_EQ(Rect("Panel").AnchorMin().x, 860.0f / 1920) << "the upper bound wins";
    EXPECT_FLOAT_EQ(Rect("Panel").AnchorMax().x, 860.0f / 1920);
}

}  // namespace
}  // namespace mirewind
