/*
 * Checks that the game's input component makes the framework read its axes, buttons and free aim
 * from the touch controls. A finger or key moves a control, a step samples it, and the value is
 * read back through the framework's input service. That service holds replaceable functions which
 * other code may overwrite as well, so their return on destruction is tested too. The first
 * fixture uses a small canvas written in place; the second loads the game's own canvas template
 * and switches its layouts.
 */
#include "player/ACJoyStickInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BuildPaths.h"
#include "core/ACUtil.h"
#include "platform/engine/ContentSource.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/InputFunctions.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchControls.h"
#include "platform/touch/TouchJoystick.h"

namespace mirewind {
namespace {

class ACJoyStickInputTest : public engine::test::EngineTest {
  protected:
    // Loads without stepping. The tests take the first step themselves before they use a control,
    // so that "Bridge" has had a frame to put its functions in place.
    ACJoyStickInputTest() {
        content.Scene("Pad", R"({"objects": [
            {"name": "Camera Third", "components": [{"type": "TouchJoystick",
                "horizontalAxis": "Horizontal", "verticalAxis": "Vertical"}]},
            {"name": "Camera First", "components": [{"type": "TouchJoystick",
                "horizontalAxis": "FreeAim X", "verticalAxis": "FreeAim Y"}]},
            {"name": "Action", "components": [{"type": "TouchButton"}]},
            {"name": "Run", "components": [{"type": "TouchButton"}]},
            {"name": "Bridge", "components": [{"type": "ACJoyStickInput"}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Pad"));
    }
    touch::TouchJoystick& Stick(const char* object) {
        return *world.Find(object)->GetComponent<touch::TouchJoystick>();
    }
    touch::TouchButton& Button(const char* object) {
        return *world.Find(object)->GetComponent<touch::TouchButton>();
    }
    framework::InputFunctions& input = rt.Service<framework::InputFunctions>();
};

TEST_F(ACJoyStickInputTest, OnceRunningTheFrameworkReadsTheTouchControls) {
    rt.Step();
    Stick("Camera Third").Drag({0.5f, -0.25f});
    Button("Action").Press();
    Button("Run").Press();
    rt.Step();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -0.25f);
    EXPECT_TRUE(input.GetButtonDown("Action"));
    EXPECT_TRUE(input.GetButton("Run"));
    // No new touch arrives before this step, which separates the press edge, true for one frame,
    // from the hold, which lasts.
    rt.Step();
    EXPECT_FALSE(input.GetButtonDown("Action")) << "only in the frame it went down";
    EXPECT_TRUE(input.GetButton("Run")) << "held while the finger stays";
}

TEST_F(ACJoyStickInputTest, FreeAimIsTheAimStickWhetherTheCursorIsLockedOrNot) {
    rt.Step();
    Stick("Camera First").Drag({-0.75f, 0.5f});
    rt.Step();
    // Exact comparison works because -0.75 and 0.5 have exact float values and pass through
    // unchanged.
    EXPECT_EQ(input.GetFreeAim(true), glm::vec2(-0.75f, 0.5f));
    EXPECT_EQ(input.GetFreeAim(false), glm::vec2(-0.75f, 0.5f));
}

TEST_F(ACJoyStickInputTest, DestroyingGivesBackOnlyTheFunctionsThatAreStillItsOwn) {
    rt.Step();
    // Set after the first step, so it overwrites the function the component had installed. On
    // destruction the component has to notice that this slot is no longer its own.
    input.getAxis = [](std::string_view) { return 0.125f; };
    // The aim stick is left fully pushed, so the zero read after the destruction shows that free
    // aim no longer comes from the stick.
    Stick("Camera First").Drag({1.0f, 1.0f});
    rt.Step();

    world.DestroyImmediate(*world.Find("Bridge"));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.125f) << "someone else's replacement stays";
    EXPECT_EQ(input.GetFreeAim(false), glm::vec2(0.0f));
    // Without the component the framework finds the button through a key of the same name, not
    // through the touch button.
    rt.Service<engine::Keyboard>().Press("Action");
    rt.Step();
    EXPECT_TRUE(input.GetButtonDown("Action")) << "back to the keyboard";
    EXPECT_TRUE(input.GetButton("Action"));
}

// The game's own canvas, from the content folder.
class TouchControlsCanvasTest : public engine::test::EngineTest {
  protected:
    TouchControlsCanvasTest() {
        // The content folder has to be a source before the load, since the scene written below
        // takes its canvas from a template stored there.
        rt.Loader().AddSource(
            std::make_shared<engine::ContentFolder>(std::string(MIREWIND_SOURCE_DIR) + "/content"));
        content.Scene("Pad",
                      R"({"objects": [{"name": "Pad", "template": "TouchControlsCanvas"}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Pad"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        rt.Step();
    }
    // Starts the layout's cutscene by its path under the canvas. A layout changes visibility at
    // once: the last part of the test below reads it with no step in between.
    void RunLayout(const char* name) {
        world.Find("Pad")
            ->FindChild(std::string("Layouts/") + name)
            ->GetComponent<framework::Cutscene>()
            ->Interact();
    }
    framework::InputFunctions& input = rt.Service<framework::InputFunctions>();
    touch::TouchControls& controls = rt.Service<touch::TouchControls>();
    engine::Keyboard& keys = rt.Service<engine::Keyboard>();
};

TEST_F(TouchControlsCanvasTest, TheKeyboardReachesTheFrameworkThroughTheCanvasInEitherView) {
    EXPECT_NE(world.Find(touch::TouchControls::kInputManagerName), nullptr);

    keys.Press("right");
    keys.Press("j");
    rt.Step();
    EXPECT_EQ(input.GetFreeAim(true), glm::vec2(1.0f, 0.0f)) << "starts in first person";
    EXPECT_TRUE(input.GetButtonDown("Action"));
    // Both keys are let go before the layout changes, so the zero free aim below cannot be told
    // apart from a stick at rest, while "j" is pressed anew to test the hidden button.
    keys.Release("right");
    keys.Release("j");

    RunLayout("ToThirdPerson");
    keys.Press("w");
    keys.Press("shift");
    rt.Step();
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f);
    EXPECT_TRUE(input.GetButton("Run"));
    EXPECT_EQ(input.GetFreeAim(false), glm::vec2(0.0f));
    keys.Press("j");
    rt.Step();
    EXPECT_FALSE(input.GetButtonDown("Action")) << "hidden in third person";

    // Has to be set before the layout runs, because the first-person layout chooses its buttons by
    // this global; with 1 the reload button is shown.
    ACUtil::SetGlobalInt(ACUtil::GVAR_PLAYER_TYPE, 1);
    RunLayout("ToFirstPerson");
    EXPECT_TRUE(controls.IsControlVisible("Reload"));
    EXPECT_FALSE(controls.IsControlVisible("Run"));
    // "w" and "shift" are still held from the third-person part, so the readings below fall to
    // rest because the controls are hidden, not because a key came up.
    rt.Step();
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0.0f) << "the movement stick is hidden";
    EXPECT_FALSE(input.GetButton("Run"));
}

}  // namespace
}  // namespace mirewind
