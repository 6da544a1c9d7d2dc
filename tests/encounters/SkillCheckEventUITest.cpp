/*
 * Checks a timing bar that the player must stop inside a window: the verdict at its edges, the
 * start delay, a bar left to fill, frozen play, a canvas turned off and how the window is drawn. A
 * typical test starts a check with a chosen window start, lets the bar fill frame by frame to a
 * given point, presses, and reads the result. That result is static, so it outlives the canvas,
 * and the start of a new check sets it back to NONE.
 */
#include "encounters/SkillCheckEventUI.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "encounters/SkillCheckFixture.h"
#include "platform/engine/Transform.h"

namespace mirewind {
namespace {

using engine::LogLevel;

class SkillCheckEventUITest : public test::SkillCheckTest {
  protected:
    // The log line stands for a stop, not for a press alone: a bar that fills up by itself writes
    // it too. A second press on a stopped bar adds another.
    size_t Clicks() const {
        auto lines = log.Lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.level == LogLevel::Info && line.text == "onclick";
        }));
    }
    bool Shown(const char* part) { return Part(part).ActiveSelf(); }
    void TurnOff() { rt.Service<framework::Menus>().TurnOff(kMenu); }
};

TEST_F(SkillCheckEventUITest, AStopWinsExactlyInsideTheWindowFromItsStartExcludedToItsEndIncluded) {
    // At speed 1.0 a frame of 0.125 s adds 0.125, at 0.5 it adds 0.0625. The stop points are
    // multiples of these, and such fractions are exact in binary, so the bar can land right on an
    // edge. With 0.5 + 0.25, stopping at 0.5 loses and at 0.75 wins; with a range of 0 no point is
    // both above the start and at most the end.
    const struct {
        float min, range, speed, stopAt;
        SkillCheckResult result;
    } table[] = {
        {0.5f, 0.25f, 1.0f, 0.375f, SkillCheckResult::LOSE},
        {0.5f, 0.25f, 1.0f, 0.5f, SkillCheckResult::LOSE},  // the window's start
        {0.5f, 0.25f, 1.0f, 0.625f, SkillCheckResult::WIN},
        {0.5f, 0.25f, 1.0f, 0.75f, SkillCheckResult::WIN},  // the window's end
        {0.5f, 0.25f, 1.0f, 0.875f, SkillCheckResult::LOSE},
        {0.5f, 0.25f, 0.5f, 0.5625f, SkillCheckResult::WIN},
        {0.5f, 0.25f, 0.5f, 0.8125f, SkillCheckResult::LOSE},
        {0.625f, 0.125f, 1.0f, 0.625f, SkillCheckResult::LOSE},
        {0.625f, 0.125f, 1.0f, 0.75f, SkillCheckResult::WIN},
        {0.5f, 0.0f, 1.0f, 0.5f, SkillCheckResult::LOSE},  // an empty window
        {0.5f, 0.0f, 0.5f, 0.5625f, SkillCheckResult::LOSE},
    };
    for (const auto& row : table) {
        SCOPED_TRACE("window " + std::to_string(row.min) + " + " + std::to_string(row.range) +
                     ", stopped at " + std::to_string(row.stopAt));
        Check().range = row.range;
        Check().speed = row.speed;
        StartCheck(row.min);
        EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::NONE);
        ASSERT_TRUE(FillTo(row.stopAt));
        EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::NONE);
        PressSpace();
        EXPECT_TRUE(Check().IsStopped());
        EXPECT_EQ(Check().CurrentTime(), row.stopAt);
        EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), row.result);
        const bool won = row.result == SkillCheckResult::WIN;
        EXPECT_EQ(Shown("Success"), won);
        EXPECT_EQ(Shown("Failure"), !won);
        const engine::Color colour = won ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1};
        EXPECT_EQ(PartOf<engine::Image>("Fill").GetColor(), colour);
        rt.Run(2);
        EXPECT_EQ(Check().CurrentTime(), row.stopAt) << "a stopped bar stays where it stopped";
        EXPECT_EQ(PartOf<engine::Image>("Fill").FillAmount(), row.stopAt);
        EXPECT_EQ(PartOf<engine::Image>("FillCircle").FillAmount(), row.stopAt);
        TurnOff();
    }
}

TEST_F(SkillCheckEventUITest, TheTouchButtonStopsTheBarAsTheSpaceKeyDoes) {
    StartCheck(0.5f);
    ASSERT_TRUE(FillTo(0.625f));
    PressAction();
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::WIN);
    EXPECT_EQ(Clicks(), 1u);
}

TEST_F(SkillCheckEventUITest, EachCheckStartsHiddenAndClearsTheLastResult) {
    StartCheck(0.5f);
    ASSERT_TRUE(FillTo(0.625f));
    PressSpace();
    ASSERT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::WIN);
    TurnOff();
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::WIN)
        << "the result outlives the canvas";

    StartCheck(0.5f, 0.25f);
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::NONE);
    EXPECT_FALSE(Check().IsStopped());
    EXPECT_EQ(Check().CurrentTime(), 0.0f);
    EXPECT_FALSE(Shown("Success"));
    EXPECT_FALSE(Shown("Failure"));
    EXPECT_FALSE(Shown("Bar")) << "hidden during the start delay";
    EXPECT_EQ(PartOf<engine::Image>("Fill").FillAmount(), 0.0f);
    EXPECT_EQ(PartOf<engine::Image>("FillCircle").FillAmount(), 0.0f);
    // A delay of 0.25 s is two frames. The second one ends the delay, shows the bar and already
    // adds its own 0.125 of progress.
    rt.Step();
    EXPECT_FALSE(Shown("Bar"));
    rt.Step();
    EXPECT_TRUE(Shown("Bar")) << "shown after the quarter-second delay";
    EXPECT_EQ(Check().CurrentTime(), 0.125f);
}

TEST_F(SkillCheckEventUITest, APressDuringTheDelayStopsAtNothingAndFails) {
    StartCheck(0.5f, 0.5f);
    rt.Step();
    PressSpace();
    EXPECT_FALSE(Shown("Bar"));
    EXPECT_EQ(Check().CurrentTime(), 0.0f);
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::LOSE);
    // Eight frames are a full second, enough to outlast the rest of the delay and fill part of the
    // bar if the press had not stopped it.
    rt.Run(8);
    EXPECT_EQ(Check().CurrentTime(), 0.0f) << "the bar does not fill once stopped";
    EXPECT_EQ(Clicks(), 1u);
}

TEST_F(SkillCheckEventUITest, AnUnstoppedBarFailsOnItsOwnWhenItIsFull) {
    StartCheck(0.5f, 0.25f);
    // The delay takes the first frame and the second already fills, so eight frames give 7 x 0.125
    // = 0.875 and the ninth reaches 1.0.
    rt.Run(8);
    EXPECT_EQ(Check().CurrentTime(), 0.875f);
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::NONE);
    rt.Step();
    EXPECT_EQ(Check().CurrentTime(), 1.0f) << "landing exactly on full";
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::LOSE);
    EXPECT_TRUE(Shown("Failure"));
    EXPECT_EQ(Clicks(), 1u);

    Check().speed = 0.75f;  // 0.09375 a frame: the bar runs past full and is held there
    TurnOff();
    StartCheck(0.5f, 0.25f);
    // Ten frames of 0.09375 make 0.9375; the eleventh would make 1.03125.
    ASSERT_TRUE(FillTo(0.9375f));
    rt.Step();
    EXPECT_EQ(Check().CurrentTime(), 1.0f);
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::LOSE);
    EXPECT_EQ(PartOf<engine::Image>("Fill").FillAmount(), 1.0f);
}

TEST_F(SkillCheckEventUITest, ASecondPressJudgesTheSameProgressAgain) {
    StartCheck(0.5f);
    ASSERT_TRUE(FillTo(0.625f));
    PressSpace();
    rt.Step();
    PressSpace();
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::WIN);
    EXPECT_EQ(Check().CurrentTime(), 0.625f);
    EXPECT_EQ(Clicks(), 2u);
}

TEST_F(SkillCheckEventUITest, WhilePlayIsFrozenTheBarStandsStillAndTakesNoPress) {
    StartCheck(0.5f);
    ASSERT_TRUE(FillTo(0.375f));
    rt.GetTime().SetTimeScale(0.0f);
    // A time scale of 0 makes four frames add nothing, and both ways of pressing are ignored
    // rather than held back: no click is logged, and the bar goes on to 0.625 afterwards.
    rt.Run(4);
    PressSpace();
    PressAction();
    EXPECT_EQ(Check().CurrentTime(), 0.375f);
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::NONE);
    EXPECT_EQ(Clicks(), 0u);
    rt.GetTime().SetTimeScale(1.0f);
    ASSERT_TRUE(FillTo(0.625f));
    PressSpace();
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::WIN);
}

TEST_F(SkillCheckEventUITest, TurningTheCanvasOffStopsTheBarAndKeepsNoResult) {
    StartCheck(0.5f);
    ASSERT_TRUE(FillTo(0.375f));
    TurnOff();
    // Ten frames would be enough to fill the remaining 0.625 and bring a LOSE, so NONE shows that
    // the disabled check no longer advances.
    rt.Run(10);
    EXPECT_EQ(Check().CurrentTime(), 0.375f);
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::NONE);
    EXPECT_EQ(Clicks(), 0u);
    PressSpace();
    EXPECT_EQ(Clicks(), 0u) << "a disabled check hears no input";
}

TEST_F(SkillCheckEventUITest, TheWindowIsDrawnOnBothBarsAndItsEndsAreWrittenWithTwoDecimals) {
    const struct {
        float min, range;
        const char* minText;
        const char* maxText;
    } table[] = {
        {0.63f, 0.1f, "0.63", "0.73"},
        {0.5f, 0.1f, "0.50", "0.60"},
        {0.8f, 0.1f, "0.80", "0.90"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.minText);
        Check().range = row.range;
        StartCheck(row.min);
        EXPECT_EQ(PartOf<engine::Text>("Min").GetText(), row.minText);
        EXPECT_EQ(PartOf<engine::Text>("Max").GetText(), row.maxText);
        auto& window = PartOf<engine::RectTransform>("Window");
        // The bar is 400 wide, so a window from 0.63 with range 0.1 starts at 252 and is 40 wide.
        EXPECT_FLOAT_EQ(window.AnchoredPosition().x, 400.0f * row.min);
        EXPECT_FLOAT_EQ(window.AnchoredPosition().y, 7.0f) << "its height on the bar is kept";
        EXPECT_FLOAT_EQ(window.SizeDelta().x, 400.0f * row.range);
        EXPECT_FLOAT_EQ(window.SizeDelta().y, 30.0f);

        auto& circle = Part("WindowCircle").transform();
        // A window start is a share of a full clockwise turn: 0.5 gives -180 degrees. The test
        // compares the turned x axis rather than the quaternion, because a quaternion and its
        // negative stand for the same rotation.
        const float turn = glm::radians(row.min * -360.0f);
        const glm::vec3 right = circle.LocalRotation() * glm::vec3(1, 0, 0);
        EXPECT_NEAR(right.x, std::cos(turn), 1e-5f);
        EXPECT_NEAR(right.y, std::sin(turn), 1e-5f);
        EXPECT_NEAR(right.z, 0.0f, 1e-5f) << "only the turn about the view axis is left";
        EXPECT_FLOAT_EQ(PartOf<engine::Image>("WindowCircle").FillAmount(), row.range);
        TurnOff();
    }
}

TEST_F(SkillCheckEventUITest, TheDrawnWindowStaysBetweenHalfAndNineTenthsOfTheBar) {
    Check().range = 0.1f;
    for (int i = 0; i < 200; ++i) {
        // TurnOn is called directly, with no start chosen, so the generator picks it. The top is
        // 0.8 because a range of 0.1 has to end by 0.9.
        rt.Service<framework::Menus>().TurnOn(kMenu);
        ASSERT_GE(Check().Min(), 0.5f);
        ASSERT_LE(Check().Min(), 0.8f);
        TurnOff();
    }
    EXPECT_EQ(rt.GetRandom().QueuedCount(), 0u);
}

TEST_F(SkillCheckEventUITest, ARangeBeyondTheRoomLeftIsHeldToItSoAFullBarStillFails) {
    Check().range = 0.75f;
    rt.Service<framework::Menus>().TurnOn(kMenu);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SkillCheckEventUI: range 0.75"));
    // The field range is the setting and Range() the width in use. The window must lie between 0.5
    // and 0.9, so 0.75 is cut to 0.4, which leaves 0.5 as the one possible start.
    EXPECT_EQ(Check().Range(), 0.4f);
    EXPECT_EQ(Check().Min(), 0.5f);
    EXPECT_EQ(PartOf<engine::Text>("Max").GetText(), "0.90");
    rt.Run(20);
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::LOSE);

    TurnOff();
    Check().range = -0.25f;
    StartCheck(0.5f);
    EXPECT_EQ(Check().Range(), 0.0f);
}

// The extra object has no bars, texts or images assigned. It starts disabled so that its check
// begins only after the draws are queued.
class BareSkillCheckTest : public test::SkillCheckTest {
  protected:
    BareSkillCheckTest()
        : SkillCheckTest(0.25f, R"(, {"name": "Bare", "components": [
            {"type": "SkillCheckEventUI", "enabled": false, "range": 0.25}]})") {}
};

TEST_F(BareSkillCheckTest, ACheckWithNothingToDrawOnStillRunsAndJudges) {
    auto& bare = *world.Find("Bare")->GetComponent<SkillCheckEventUI>();
    // Taken in this order: the window's start, then the delay. The window runs from 0.5 to 0.75,
    // so 0.625 wins.
    rt.GetRandom().QueueFloat(0.5f);
    rt.GetRandom().QueueFloat(0.125f);
    bare.SetEnabled(true);
    for (int frame = 0; frame < 20 && bare.CurrentTime() != 0.625f; ++frame)
        rt.Step();
    ASSERT_EQ(bare.CurrentTime(), 0.625f);
    PressSpace();
    EXPECT_EQ(SkillCheckEventUI::skillCheckResult(), SkillCheckResult::WIN);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace mirewind
