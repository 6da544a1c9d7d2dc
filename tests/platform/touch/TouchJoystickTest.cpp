/*
 * Shows how fingers, queued input records and keyboard keys become named axes and buttons that the
 * touch controls service answers by name. The fixture loads a scene with a visible stick, a hidden
 * stick and a run button. A test then moves a control, steps the runtime and reads the value back,
 * since drags and key presses are sampled by the step and not by the call. Visibility works
 * differently: hiding a stick zeroes its axis without a step. The last test follows the input
 * manager object, which the controls share and which lives outside the loaded scene.
 */
#include "platform/touch/TouchJoystick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Keyboard.h"
#include "platform/framework/InputFunctions.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchControls.h"
#include "platform/touch/TouchInputHub.h"

namespace mirewind::touch {
namespace {

using engine::LogLevel;

// The two sticks of the game's canvas and a run button, plus a second scene to change to.
class TouchJoystickTest : public engine::test::EngineTest {
  protected:
    // A failed load is reported with EXPECT because the fatal ASSERT macros return from their
    // function and cannot be used in a constructor. The closing step gives the controls one frame
    // before a test body touches them.
    TouchJoystickTest() {
        content.Scene("Pad", R"({"objects": [
            {"name": "Camera Third", "components": [{"type": "TouchJoystick",
                "horizontalAxis": "Horizontal", "verticalAxis": "Vertical"}]},
            {"name": "Camera First", "components": [{"type": "TouchJoystick",
                "horizontalAxis": "FreeAim X", "verticalAxis": "FreeAim Y", "visible": false}]},
            {"name": "Run", "components": [{"type": "TouchButton"}]}]})");
        content.Scene("Empty", R"({"objects": [{"name": "Nothing"}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Pad"));
        rt.Step();
    }
    // Neither lookup is checked, so the object must exist under this name and carry a stick.
    TouchJoystick& Stick(const char* object) {
        return *world.Find(object)->GetComponent<TouchJoystick>();
    }
    // Member initialisers run before the constructor body, so both services are fetched before the
    // scene loads.
    TouchControls& controls = rt.Service<TouchControls>();
    engine::Keyboard& keys = rt.Service<engine::Keyboard>();
};

// Fingers and held axes come in the frame's input record, by the control's id, and act from
// that frame on; a touch on a control that has gone meanwhile touches nothing.
TEST_F(TouchJoystickTest, TouchesAndAxesOfTheInputRecordReachTheControlsAtTheNextFrame) {
    auto& input = rt.Service<engine::InputQueue>();
    auto& functions = rt.Service<framework::InputFunctions>();
    TouchButton* run = controls.FindButton("Run");
    ASSERT_NE(run, nullptr);
    // The y of -3 is out of range and reads as -1 below, while x keeps its 0.5. The axes are
    // clamped one by one; scaling the whole vector to length one would have left x at about 0.16.
    input.Touch(Stick("Camera Third").Id(), engine::TouchPhase::Move, {0.5f, -3.0f});
    input.Touch(run->Id(), engine::TouchPhase::Down);
    input.Axis("Pedal", 0.75f);
    // The record waits in the queue until the step, so the axis still rests here.
    EXPECT_FLOAT_EQ(functions.GetAxis("Pedal"), 0.0f);
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(controls.GetAxis("Vertical"), -1.0f);
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    EXPECT_FLOAT_EQ(functions.GetAxis("Pedal"), 0.75f);

    input.Touch(Stick("Camera Third").Id(), engine::TouchPhase::Up);
    input.Touch(run->Id(), engine::TouchPhase::Up);
    input.Axis("Brake", 1.0f);
    input.Axis("Pedal", 0.25f);
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(controls.GetButtonUp("Run"));
    EXPECT_FLOAT_EQ(functions.GetAxis("Pedal"), 0.25f) << "held until set again";
    EXPECT_FLOAT_EQ(functions.GetAxis("Brake"), 1.0f);
    // This frame has no entry for the axis. A queued axis keeps its last value, whereas a stick
    // returns to zero once the finger is up.
    rt.Step();
    EXPECT_FLOAT_EQ(functions.GetAxis("Pedal"), 0.25f);

    // The id is copied while the button still exists, because the pointer must not be followed
    // once the object is destroyed.
    const engine::ObjectId gone = run->Id();
    world.Destroy(*world.Find("Run"));
    rt.Step();
    input.Touch(gone, engine::TouchPhase::Down);
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run"));
}

TEST_F(TouchJoystickTest, ADragMovesTheNamedAxesFromTheNextFrameClampedAndReleaseCentres) {
    Stick("Camera Third").Drag({0.5f, -3.0f});
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.0f) << "sampled at the next frame";
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(controls.GetAxis("Vertical"), -1.0f);

    // NaN compares false with every number, so a plain clamp could let it through. It is turned
    // into zero on its own axis, and the good y of 0.25 still counts.
    Stick("Camera Third").Drag({std::numeric_limits<float>::quiet_NaN(), 0.25f});
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.0f) << "a broken reading rests";
    EXPECT_FLOAT_EQ(controls.GetAxis("Vertical"), 0.25f);

    Stick("Camera Third").Release();
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(controls.GetAxis("Vertical"), 0.0f);
}

TEST_F(TouchJoystickTest, AHiddenStickCannotBeMovedAndHidingLetsGo) {
    Stick("Camera First").Drag({1.0f, 1.0f});
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("FreeAim X"), 0.0f);

    Stick("Camera Third").Drag({1.0f, 0.0f});
    rt.Step();
    // The stick stands at 1 when it is hidden, and no step follows before the reads, so the zero
    // comes from the hiding itself.
    controls.SetControlVisible("Camera Third", false);
    EXPECT_FALSE(controls.IsControlVisible("Camera Third"));
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.0f) << "hidden at once";
    // Showing the stick again without a new drag tells a forgotten finger from a masked one: had
    // hiding just masked the value, the axis would read 1 after the step.
    controls.SetControlVisible("Camera Third", true);
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.0f) << "the finger was let go";

    controls.SetControlVisible("Camera First", true);
    Stick("Camera First").Drag({0.0f, -0.5f});
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("FreeAim Y"), -0.5f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << "a hidden stick that carries a name is quiet";
}

TEST_F(TouchJoystickTest, VisibleSticksCarryingOneAxisAddUpAndADisabledOneDoesNotAnswer) {
    // The axis name is changed while the scene runs, so now both sticks answer to "Horizontal".
    Stick("Camera First").horizontalAxis = "Horizontal";
    controls.SetControlVisible("Camera First", true);
    Stick("Camera Third").Drag({0.75f, 0.0f});
    Stick("Camera First").Drag({0.5f, 0.0f});
    rt.Step();
    // 0.75 + 0.5 makes 1.25, which is cut to 1.
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 1.0f) << "summed, then clamped";

    Stick("Camera Third").SetEnabled(false);
    rt.Step();
    // The other stick's finger is still down from the earlier drag, so its 0.5 remains without a
    // new call.
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.5f);
    Stick("Camera Third").SetEnabled(true);
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.5f) << "disabling lifted the finger";
}

TEST_F(TouchJoystickTest, AnAxisNoStickCarriesAnswersZeroWithOneWarning) {
    // The unknown axis is read in three frames, yet the log must hold a single warning; a caller
    // that polls every frame does not flood it.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FLOAT_EQ(controls.GetAxis("Mouse ScrollWheel"), 0.0f);
        rt.Step();
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no axis named \"Mouse ScrollWheel\""));
}

TEST_F(TouchJoystickTest, VisibilityByObjectNameReachesSticksAndButtons) {
    EXPECT_TRUE(controls.IsControlVisible("Camera Third"));
    EXPECT_FALSE(controls.IsControlVisible("Camera First"));
    controls.SetControlVisible("Run", false);
    EXPECT_FALSE(controls.IsControlVisible("Run"));
    EXPECT_FALSE(world.Find("Run")->GetComponent<TouchButton>()->IsVisible());

    // Asking about an unknown name is answered as hidden, not treated as an error.
    EXPECT_FALSE(controls.IsControlVisible("Camera Side"));
    controls.SetControlVisible("Camera Side", true);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no control named \"Camera Side\""));
}

// The keys of the bindings table stand in for fingers on the visible controls.
TEST_F(TouchJoystickTest, TheKeyboardDrivesTheVisibleControls) {
    struct Case {
        const char* key;
        const char* axis;
        float value;
    };
    for (const Case& c : {Case{"w", "Vertical", 1.0f}, Case{"s", "Vertical", -1.0f},
                          Case{"d", "Horizontal", 1.0f}, Case{"a", "Horizontal", -1.0f}}) {
        SCOPED_TRACE(c.key);
        keys.Press(c.key);
        rt.Step();
        EXPECT_FLOAT_EQ(controls.GetAxis(c.axis), c.value);
        // The key is let go and a frame passes before the next case. With "w" still down, "s"
        // would add -1 to its 1 and read 0.
        keys.Release(c.key);
        rt.Step();
        EXPECT_FLOAT_EQ(controls.GetAxis(c.axis), 0.0f);
    }

    keys.Press("a");
    keys.Press("d");
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Horizontal"), 0.0f) << "opposite keys cancel";
    keys.Release("a");
    keys.Release("d");

    keys.Press("right");
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("FreeAim X"), 0.0f) << "the aim stick is hidden";
    // The key has been down since before the stick was shown. It takes hold at the next step
    // without being pressed again, so keys are read as held state.
    controls.SetControlVisible("Camera First", true);
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("FreeAim X"), 1.0f);
    keys.Release("right");

    keys.Press("shift");
    rt.Step();
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    // The second key goes down before the first is let go, both between two steps, so the button
    // sees no gap and reports no release.
    keys.Press("f");
    keys.Release("shift");
    rt.Step();
    EXPECT_TRUE(controls.GetButton("Run")) << "either key holds it";
    EXPECT_FALSE(controls.GetButtonUp("Run"));
    keys.Release("f");
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run"));
    EXPECT_TRUE(controls.GetButtonUp("Run"));
}

TEST_F(TouchJoystickTest, AKeyTapWithinOneFrameStillPressesAndHiddenControlsIgnoreKeys) {
    // Both calls fall between two steps, so at the step the key is already up. The press must
    // still be seen for one frame, and the button is free in the next.
    keys.Press("f");
    keys.Release("f");
    rt.Step();
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run"));

    controls.SetControlVisible("Run", false);
    keys.Press("f");
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run"));
    controls.SetControlVisible("Camera Third", false);
    keys.Press("w");
    rt.Step();
    EXPECT_FLOAT_EQ(controls.GetAxis("Vertical"), 0.0f);
}

TEST_F(TouchJoystickTest, TheFirstControlMakesTheInputManagerWhichOutlivesScenesAndComesBack) {
    engine::GameObject* manager = world.Find(TouchControls::kInputManagerName);
    ASSERT_NE(manager, nullptr);
    // The kept scene is not replaced by a load, which is why the same object is found after
    // "Empty" comes in.
    EXPECT_EQ(manager->GetScene(), &world.KeptScene());
    EXPECT_EQ(controls.Hub(), manager->GetComponent<TouchInputHub>());
    EXPECT_EQ(world.FindComponents<TouchInputHub>().size(), 1u) << "one for all the controls";

    ASSERT_TRUE(rt.Scenes().LoadNow("Empty"));
    rt.Step();
    EXPECT_EQ(world.Find(TouchControls::kInputManagerName), manager);

    // The key is never released in this test. The button reading as free after the manager is
    // destroyed therefore shows that the hold belonged to the manager.
    keys.Press("shift");
    ASSERT_TRUE(rt.Scenes().LoadNow("Pad"));
    rt.Step();
    world.DestroyImmediate(*manager);
    EXPECT_EQ(controls.Hub(), nullptr);
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run")) << "the keyboard's hold went with the manager";

    // Loading the scene makes new controls, and with them a new manager. The old pointer is
    // dangling by now, so the new object is checked for existence and not compared with it.
    ASSERT_TRUE(rt.Scenes().LoadNow("Pad"));
    rt.Step();
    engine::GameObject* again = world.Find(TouchControls::kInputManagerName);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(controls.Hub(), nullptr);
    EXPECT_EQ(world.FindComponents<TouchInputHub>().size(), 1u);
}

}  // namespace
}  // namespace mirewind::touch
