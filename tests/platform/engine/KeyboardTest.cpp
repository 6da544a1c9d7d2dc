/*
 * Checks how key presses and releases made between frames become the down, held and up answers of
 * the keyboard. A change shows only after the next rt.Step(), and that step also ends the down and
 * up answers of the frame before. Each group of expectations therefore holds for one frame.
 */
#include "platform/engine/Keyboard.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"

namespace mirewind::engine {
namespace {

class KeyboardTest : public test::EngineTest {
  protected:
    Keyboard& keys = rt.Service<Keyboard>();
};

TEST_F(KeyboardTest, AKeyGoesDownForTheFrameAfterItsPressAndIsHeldUntilLetGo) {
    keys.Press("space");
    EXPECT_FALSE(keys.GetKeyDown("space")) << "sampled at the start of the next frame";
    rt.Step();
    EXPECT_TRUE(keys.GetKeyDown("space"));
    EXPECT_TRUE(keys.AnyKeyDown());
    EXPECT_TRUE(keys.GetKey("space"));
    rt.Step();
    EXPECT_FALSE(keys.GetKeyDown("space")) << "only in the frame it went down";
    EXPECT_FALSE(keys.AnyKeyDown());
    EXPECT_TRUE(keys.GetKey("space"));
    EXPECT_TRUE(keys.AnyKeyHeld());
    keys.Press("space");
    rt.Step();
    EXPECT_FALSE(keys.GetKeyDown("space")) << "a held key does not go down again";
    keys.Release("space");
    rt.Step();
    EXPECT_FALSE(keys.GetKey("space"));
    EXPECT_FALSE(keys.AnyKeyHeld());
    EXPECT_TRUE(keys.GetKeyUp("space"));
    rt.Step();
    EXPECT_FALSE(keys.GetKeyUp("space"));
}

TEST_F(KeyboardTest, ATapWithinOneFrameStillGoesDownAndOtherKeysStayUp) {
    // Both changes fall before the same step, so looking only at the final state would miss the
    // tap. Down, held and up are all true in that one frame.
    keys.Press("a");
    keys.Release("a");
    keys.Release("b");
    rt.Step();
    EXPECT_TRUE(keys.GetKeyDown("a"));
    EXPECT_TRUE(keys.AnyKeyHeld()) << "a tap is held for the frame it goes down";
    EXPECT_TRUE(keys.GetKeyUp("a"));
    EXPECT_FALSE(keys.GetKeyDown("b"));
    EXPECT_FALSE(keys.GetKeyUp("b")) << "a key never pressed is not let go";
    EXPECT_FALSE(keys.GetKey("space"));
    rt.Step();
    EXPECT_FALSE(keys.GetKey("a"));
}

}  // namespace
}  // namespace mirewind::engine
