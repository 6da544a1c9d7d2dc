/*
 * Builds in memory the stage that skill-check tests run on and gives them the moves they share.
 * The constructor registers the controller asset before the scene that may name it, loads the
 * scene and steps one frame, so a test starts with its objects in place and the menu still off.
 * From there a test turns the menu on through StartCheck, brings the bar to an exact value with
 * FillTo, and answers with the space key or the touch button. Parts are looked up by name in the
 * live world, so the names in the scene text and in the tests have to agree.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "encounters/SkillCheckEventUI.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/Menus.h"
#include "platform/touch/TouchButton.h"

namespace mirewind::test {

// A stage with the skill-check menu (off until turned on) holding a bar 400 wide, the touch
// button "Action", and `extraObjects` after them; `canvasComponents` go on the menu's canvas,
// which may use the animator controller "SkillCheckAnimation". Frames are 1/8 s, so a bar at speed
// 1 moves by exactly 0.125 a frame.
class SkillCheckTest : public engine::test::EngineTest {
  protected:
    static constexpr const char* kMenu = "SkillCheck";

    // Both strings are pasted raw into a JSON list, so the commas are the caller's job:
    // `canvasComponents` has to end with one, because another component follows it, and
    // `extraObjects` has to begin with one, because it comes after the button. Left empty, both
    // fit as they are.
    explicit SkillCheckTest(float range = 0.25f, const std::string& extraObjects = "",
                            const std::string& canvasComponents = "") {
        // The result lives outside the fixture, so one left by an earlier test would otherwise
        // still be there.
        SkillCheckEventUI::skillCheckResult() = SkillCheckResult::NONE;
        content.Assets("controllers", R"([{"type": "AnimatorController",
            "name": "SkillCheckAnimation",
            "parameters": [{"name": "Win", "type": "Trigger"}, {"name": "Lose", "type": "Trigger"}],
            "layers": [{"name": "Base Layer"}]}])");
        content.Scene("MainStage", R"({"objects": [
            {"name": "SkillCheckCanvas", "components": [
                {"type": "Canvas"},
                {"type": "Menu", "menuName": "SkillCheck", "startsOn": false},)" +
                                       canvasComponents + R"(
                {"type": "SkillCheckEventUI",
                 "backgroundImage": "SkillCheckCanvas/Bar",
                 "currentValueImage": "SkillCheckCanvas/Fill",
                 "safeArea": "SkillCheckCanvas/Window",
                 "currentValueImageCircle": "SkillCheckCanvas/FillCircle",
                 "safeAreaCircle": "SkillCheckCanvas/WindowCircle",
                 "messageSuccess": "SkillCheckCanvas/Success",
                 "messageFailure": "SkillCheckCanvas/Failure",
                 "success": [0, 1, 0, 1], "failure": [1, 0, 0, 1],
                 "speed": 1.0, "range": )" +
                                       std::to_string(range) + R"(,
                 "minText": "SkillCheckCanvas/Min", "maxText": "SkillCheckCanvas/Max"}],
             "children": [
                {"name": "Bar", "components": [
                    {"type": "RectTransform", "sizeDelta": [400, 40]}, {"type": "Image"}]},
                {"name": "Fill", "components": [{"type": "Image", "color": [1, 1, 1, 1]}]},
                {"name": "Window", "components": [
                    {"type": "RectTransform", "anchoredPosition": [0, 7], "sizeDelta": [10, 30]},
                    {"type": "Image"}]},
                {"name": "FillCircle", "components": [{"type": "Image"}]},
                {"name": "WindowCircle", "rotation": [10, 20, 30],
                 "components": [{"type": "Image"}]},
                {"name": "Success", "components": [{"type": "Text", "text": "Nice"}]},
                {"name": "Failure", "components": [{"type": "Text", "text": "Missed"}]},
                {"name": "Min", "components": [{"type": "Text"}]},
                {"name": "Max", "components": [{"type": "Text"}]}]},
            {"name": "ActionButton", "components": [
                {"type": "TouchButton", "buttonName": "Action"}]})" +
                                       extraObjects + "]}");
        // EXPECT rather than ASSERT, since ASSERT returns from the function and a constructor does
        // not allow that.
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        rt.Step();
    }

    SkillCheckEventUI& Check() {
        return *world.Find("SkillCheckCanvas")->GetComponent<SkillCheckEventUI>();
    }
    engine::GameObject& Part(const char* name) {
        return *world.Find("SkillCheckCanvas")->FindChild(name);
    }
    template <typename T>
    T& PartOf(const char* name) {
        return *Part(name).GetComponent<T>();
    }

    // Turns the menu on, so a check starts with its window at `min` after `delay` seconds.
    void StartCheck(float min, float delay = 0.25f) {
        // Both draws have to be waiting before the menu turns on, the window's place first and the
        // delay second; swapped, each would be used as the other.
        rt.GetRandom().QueueFloat(min);
        rt.GetRandom().QueueFloat(delay);
        rt.Service<framework::Menus>().TurnOn(kMenu);
    }
    // Steps until the bar shows `progress`; false if it never does.
    bool FillTo(float progress) {
        // Exact comparison works because eighths have no rounding error in a float. At speed 1 a
        // target of 0.5 is met exactly, while 0.3 is stepped over, and the loop gives up after 100
        // frames, or 12.5 s.
        for (int frame = 0; frame < 100 && Check().CurrentTime() != progress; ++frame)
            rt.Step();
        return Check().CurrentTime() == progress;
    }
    // The space key, down in the next frame.
    void PressSpace() {
        rt.Service<engine::Keyboard>().Press(SkillCheckEventUI::kKey);
        rt.Step();
        // Released only after the step, so the key is down for that whole frame; the release
        // itself waits for the next step the test makes.
        rt.Service<engine::Keyboard>().Release(SkillCheckEventUI::kKey);
    }
    void PressAction() {
        auto& button = *world.Find("ActionButton")->GetComponent<touch::TouchButton>();
        button.Press();
        rt.Step();
        button.Release();
    }
};

}  // namespace mirewind::test
