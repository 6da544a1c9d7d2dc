/*
 * Drives clocks through a running engine: a test writes the chosen stage number or the hour and
 * minute variables, steps one frame and reads the string back from the text object. The variables
 * have to be written before the step, because the expected text is read right after that single
 * frame. The constructor loads one scene with both kinds of clock side by side, so a test can also
 * check that one source does not leak into the other.
 */
#include "stage/Clock.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ACUtil.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/ui/Text.h"
#include "stage/StageFixture.h"

namespace mirewind {
namespace {

// One clock showing the chosen stage, one showing the stage's own clock.
class ClockTest : public engine::test::EngineTest {
  protected:
    ClockTest() {
        content.Assets("GlobalVariables",
                       test::IntegerGlobals({ACUtil::GVAR_SELECTED_STAGE_NUMBER}));
        content.Scene("MainStage",
                      "{" +
                          test::IntegerLocals({ACUtil::STAGE_VAR_HOUR, ACUtil::STAGE_VAR_MINUTE}) +
                          R"(, "objects": [
            {"name": "StageText", "components": [{"type": "Text"}]},
            {"name": "TimeText", "components": [{"type": "Text"}]},
            {"name": "StageClock", "components": [
                {"type": "Clock", "text": "StageText", "stageNumber": true}]},
            {"name": "TimeClock", "components": [{"type": "Clock", "text": "TimeText"}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"));
    }
    std::string Shown(const char* name) const {
        return world.Find(name)->GetComponent<engine::Text>()->GetText();
    }
};

TEST_F(ClockTest, TheChosenStageIsShownAsItsHour) {
    for (auto [stage, text] :
         {std::pair{3, "03:00"}, std::pair{7, "07:00"}, std::pair{12, "12:00"}}) {
        ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, stage);
        rt.Step();
        EXPECT_EQ(Shown("StageText"), text);
    }
}

// Two digits is a minimum width and not a limit, so hour 123 keeps its three digits. A minus sign
// stands outside the padding: minute -1 gives "-01" and hour -3 gives "-03".
TEST_F(ClockTest, TheStageClockPadsEachNumberToTwoDigits) {
    const struct {
        int hour, minute;
        const char* text;
    } table[] = {
        {23, 5, "23:05"},  {0, 0, "00:00"},    {123, 7, "123:07"},
        {7, -1, "07:-01"}, {-3, 30, "-03:30"},
    };
    for (const auto& row : table) {
        ACUtil::SetLocalInt(ACUtil::STAGE_VAR_HOUR, row.hour);
        ACUtil::SetLocalInt(ACUtil::STAGE_VAR_MINUTE, row.minute);
        rt.Step();
        EXPECT_EQ(Shown("TimeText"), row.text);
    }
    EXPECT_EQ(Shown("StageText"), "00:00") << "the other clock ignores the stage's clock";
}

// This scene declares no variables, so hour and minute both fall back to zero. The Unwired clock
// names no text object and has to get through the same frame.
TEST_F(ClockTest, AClockInASceneWithoutTheClockVariablesShowsMidnightAndWarns) {
    content.Scene("Entrance", R"({"objects": [
        {"name": "TimeText", "components": [{"type": "Text"}]},
        {"name": "TimeClock", "components": [{"type": "Clock", "text": "TimeText"}]},
        {"name": "Unwired", "components": [{"type": "Clock"}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Entrance"));
    rt.Step();
    EXPECT_EQ(Shown("TimeText"), "00:00");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "local variable 5"));
}

}  // namespace
}  // namespace mirewind
