/*
 * Checks how presses on on-screen buttons become the down, held and up answers that TouchControls
 * gives by name. Press and Release only take effect at the next frame, so the tests step the
 * runtime between touching a button and asking about it. Down and up last for one frame, while
 * held lasts from one to the other. Hidden, inactive, missing and same-named buttons are covered
 * as well.
 */
#include "platform/touch/TouchControls.h"

#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/touch/TouchButton.h"

namespace mirewind::touch {
namespace {

using engine::LogLevel;

class TouchControlsTest : public engine::test::EngineTest {
  protected:
    TouchControlsTest() {
        content.Scene("Pad", R"({"objects": [
            {"name": "Run", "components": [{"type": "TouchButton"}]},
            {"name": "FireButton", "components": [{"type": "TouchButton", "buttonName": "Action"}]},
            {"name": "Reload", "components": [{"type": "TouchButton", "visible": false}]}]})");
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // failed load is reported with EXPECT.
        EXPECT_TRUE(rt.Scenes().LoadNow("Pad"));
        rt.Step();
    }
    TouchButton& Button(const char* object) {
        return *world.Find(object)->GetComponent<TouchButton>();
    }
    TouchControls& controls = rt.Service<TouchControls>();
};

TEST_F(TouchControlsTest, APressGoesDownForTheOneFrameAfterItAndIsHeldUntilLetGo) {
    Button("Run").Press();
    EXPECT_FALSE(controls.GetButtonDown("Run")) << "sampled at the start of the next frame";
    rt.Step();
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    EXPECT_TRUE(controls.GetButton("Run"));
    rt.Step();
    EXPECT_FALSE(controls.GetButtonDown("Run")) << "only in the frame it went down";
    EXPECT_TRUE(controls.GetButton("Run"));
    Button("Run").Release();
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run"));
    EXPECT_TRUE(controls.GetButtonUp("Run"));
    rt.Step();
    EXPECT_FALSE(controls.GetButtonUp("Run"));
}

TEST_F(TouchControlsTest, ATapWithinOneFrameStillCounts) {
    Button("Run").Press();
    Button("Run").Release();
    // Both calls fall between two frames, so one frame has to report the button as going down and
    // up, or a quick tap would be lost.
    rt.Step();
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    EXPECT_TRUE(controls.GetButtonUp("Run"));
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run"));
}

TEST_F(TouchControlsTest, ButtonsAreFoundByTheirOwnNameOrTheirObjectsName) {
    EXPECT_EQ(controls.FindButton("Action"), &Button("FireButton"));
    EXPECT_EQ(controls.FindButton("Run"), &Button("Run"));
    EXPECT_EQ(controls.FindButton("FireButton"), nullptr);
}

TEST_F(TouchControlsTest, AHiddenButtonCannotBePressedAndHidingLetsGo) {
    EXPECT_FALSE(controls.IsControlVisible("Reload"));
    Button("Reload").Press();
    rt.Step();
    EXPECT_FALSE(controls.GetButtonDown("Reload"));

    Button("Run").Press();
    rt.Step();
    // The button is held when it is hidden. Hiding acts as a release, so the next frame reports it
    // as up; otherwise it would stay held with no way to let go.
    controls.SetControlVisible("Run", false);
    EXPECT_FALSE(controls.IsControlVisible("Run"));
    rt.Step();
    EXPECT_FALSE(controls.GetButton("Run"));
    EXPECT_TRUE(controls.GetButtonUp("Run"));
}

TEST_F(TouchControlsTest, AnInactiveOrMissingButtonAnswersFalseAndAnUnknownNameWarnsOnce) {
    Button("Run").Press();
    // The press is still waiting to be sampled when the object is switched off, and it must not
    // come through.
    world.Find("Run")->SetActive(false);
    rt.Step();
    EXPECT_FALSE(controls.GetButtonDown("Run"));
    EXPECT_FALSE(controls.GetButton("Run"));

    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(controls.GetButtonDown("Jump"));
        rt.Step();
    }
    // Three frames asked for Jump, yet there is one warning in all, which also shows that the
    // inactive Run button gives none.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no button named \"Jump\""));

    world.Destroy(*world.Find("Reload"));
    rt.Step();
    EXPECT_FALSE(controls.IsControlVisible("Reload"));
}

TEST_F(TouchControlsTest, OfButtonsSharingANameTheUsableOneIsFoundAndAnyOfThemAnswers) {
    TouchButton& other = world.CreateObject("SkillCheckAction").AddComponent<TouchButton>();
    // The name is set after the component was added, and the lookup below already goes by it.
    other.buttonName = "Action";
    Button("FireButton").SetVisible(false);
    EXPECT_EQ(controls.FindButton("Action"), &other);

    other.Press();
    rt.Step();
    EXPECT_TRUE(controls.GetButtonDown("Action"));
    other.Release();
    Button("FireButton").SetVisible(true);
    // This step takes in the release of the other button, so the held answer below can only come
    // from FireButton.
    rt.Step();
    Button("FireButton").Press();
    rt.Step();
    EXPECT_TRUE(controls.GetButton("Action"));
    // Sharing a name is allowed, so it must not be reported.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace mirewind::touch
