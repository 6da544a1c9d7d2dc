/*
 * Assigns callables to the input service's public function fields and reads them back through the
 * matching getters. The cases cover what a getter answers with nothing assigned, how a broken
 * answer is read, and how one function or the whole set goes back to its default.
 */
#include "platform/framework/InputFunctions.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"

namespace mirewind::framework {
namespace {

class InputFunctionsTest : public engine::test::EngineTest {
  protected:
    InputFunctions& input = rt.Service<InputFunctions>();
};

TEST_F(InputFunctionsTest, FreeAimRestsAtZeroUntilReplacedAndBrokenComponentsReadAsZero) {
    EXPECT_EQ(input.GetFreeAim(true), glm::vec2(0.0f));
    EXPECT_EQ(input.GetFreeAim(false), glm::vec2(0.0f));

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        glm::vec2 answered;
        glm::vec2 read;
    };
    // Each component is judged by itself: {NaN, 0.5} reads as {0, 0.5}, so one broken component
    // does not discard the other.
    for (const Case& c : {Case{{0.25f, -0.5f}, {0.25f, -0.5f}}, Case{{kNaN, 0.5f}, {0.0f, 0.5f}},
                          Case{{0.5f, -kInf}, {0.5f, 0.0f}}, Case{{kInf, kNaN}, {0.0f, 0.0f}}}) {
        input.getFreeAim = [&c](bool) { return c.answered; };
        EXPECT_EQ(input.GetFreeAim(false), c.read);
    }

    // An emptied function counts as not replaced, so the getter answers zero instead of calling
    // it.
    input.getFreeAim = nullptr;
    EXPECT_EQ(input.GetFreeAim(true), glm::vec2(0.0f));
}

TEST_F(InputFunctionsTest, ResettingOneFunctionLeavesTheOthersReplaced) {
    input.getAxis = [](std::string_view) { return 0.5f; };
    input.getFreeAim = [](bool) { return glm::vec2(1.0f); };
    input.getButtonDown = [](std::string_view) { return true; };

    input.ResetToDefault(InputFunctions::Slot::FreeAim);
    EXPECT_EQ(input.GetFreeAim(true), glm::vec2(0.0f));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_TRUE(input.GetButtonDown("space"));

    input.ResetToDefaults();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input.GetButtonDown("space"));
    // The press is seen once a frame has run, hence the step before the read.
    rt.Service<engine::Keyboard>().Press("space");
    rt.Step();
    EXPECT_TRUE(input.GetButtonDown("space")) << "back to the keyboard";
}

}  // namespace
}  // namespace mirewind::framework
