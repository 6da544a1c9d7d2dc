/*
 * Checks how a player gets to start cutscenes by walking about, and how the first-person view
 * follows the stick. One hall scene is loaded before each test; a test then moves objects, lets
 * frames pass and looks at the prompt, the zone or the view. Using a hotspot goes the whole way a
 * click does: the button calls the prompt, the prompt uses the hotspot it offers, and that runs
 * the cutscene on the same object.
 */
#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/Hotspot.h"
#include "platform/framework/HotspotPrompt.h"
#include "platform/framework/InputFunctions.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/TriggerZone.h"
#include "platform/horror/FirstPersonController.h"

namespace mirewind::framework {
namespace {

// A player, two doors a few metres apart with their use lists, the prompt's button, a zone
// on the floor and a first-person rig with a camera to turn.
class HotspotTest : public engine::test::EngineTest {
  protected:
    void SetUp() override {
        // The distances carry the tests. The doors stand at x 3 and 4 with a reach of 1.5, so the
        // hero at 0 reaches neither. The zone's box covers z 9 to 11, well away from both the hero
        // and the crate at z 20.
        content.Scene("Hall", R"({"objects": [
            {"name": "Hero", "tag": "Player", "position": [0, 0, 0], "components": [
                {"type": "Player"},
                {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8}],
             "children": [{"name": "Rig", "components": [
                {"type": "FirstPersonController", "pitchObject": "Hero/Rig/Cam", "lookSpeed": 90,
                 "maxPitch": 30}],
                "children": [{"name": "Cam", "position": [0, 1.6, 0]}]}]},
            {"name": "Near", "position": [3, 0, 0], "components": [
                {"type": "Hotspot", "label": "Open", "radius": 1.5},
                {"type": "Cutscene", "actions": [{"type": "ActionWait", "seconds": 5}]}]},
            {"name": "Far", "position": [4, 0, 0], "components": [
                {"type": "Hotspot", "label": "Search", "radius": 1.5},
                {"type": "Cutscene", "actions": [{"type": "ActionWait", "seconds": 5}]}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"},
                {"type": "HotspotPrompt", "button": "Canvas/Use", "labelText": "Canvas/Use/Label"}],
             "children": [{"name": "Use", "components": [{"type": "RectTransform"},
                 {"type": "Button", "onClick": [{"target": "Canvas", "operation": "Use"}]}],
                 "children": [{"name": "Label", "components": [
                     {"type": "RectTransform"}, {"type": "Text", "text": ""}]}]}]},
            {"name": "Zone", "position": [0, 0, 10], "components": [
                {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2, 2, 2]},
                {"type": "TriggerZone", "cutscene": "Arrival", "once": true}]},
            {"name": "Arrival", "components": [
                {"type": "Cutscene", "actionListType": "RunInBackground",
                 "actions": [{"type": "ActionWait", "seconds": 5}]}]},
            {"name": "Crate", "position": [0, 0, 20], "components": [
                {"type": "BoxCollider", "size": [1, 1, 1]}]}]})");
        // A fatal failure in SetUp keeps the test body from running, so the helpers below, which
        // use lookups without checking them, are not reached with the scene missing.
        ASSERT_TRUE(rt.Scenes().LoadNow("Hall"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        rt.Step();
    }
    // Sets the position directly instead of walking there, then lets two frames pass before the
    // caller looks at what the prompt or zone made of it.
    void MoveTo(const char* name, glm::vec3 where) {
        world.Find(name)->transform().SetPosition(where);
        rt.Step();
        rt.Step();
    }
    // The object must exist and carry the component, since the result is dereferenced unchecked. T
    // cannot be deduced and has to be named by the caller.
    template <typename T>
    T& On(const char* name) const {
        return *world.Find(name)->GetComponent<T>();
    }
    engine::GameObject& UseButton() const { return *world.Find("Canvas")->FindChild("Use"); }
};

TEST_F(HotspotTest, ThePromptOffersTheNearestHotspotInReachAndUsesIt) {
    EXPECT_FALSE(UseButton().ActiveSelf()) << "nothing in reach at the start";
    // From x 2 the near door is 1 away and the far one 2, so only the near one is in reach.
    MoveTo("Hero", {2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(UseButton().ActiveSelf());
    EXPECT_EQ(On<HotspotPrompt>("Canvas").Offered(), &On<Hotspot>("Near"));
    EXPECT_EQ(UseButton().FindChild("Label")->GetComponent<engine::Text>()->GetText(), "Open");
    // Here both are in reach: the near door is about 1.03 away and the far one about 0.51, so
    // distance has to decide.
    MoveTo("Hero", {3.9f, 0.0f, 0.5f});
    EXPECT_EQ(On<HotspotPrompt>("Canvas").Offered(), &On<Hotspot>("Far")) << "the nearer of two";
    EXPECT_EQ(UseButton().FindChild("Label")->GetComponent<engine::Text>()->GetText(), "Search");

    EXPECT_TRUE(UseButton().GetComponent<engine::Button>()->Click());
    EXPECT_TRUE(On<Cutscene>("Far").IsRunning());
    EXPECT_FALSE(On<Cutscene>("Near").IsRunning());
    rt.Step();
    EXPECT_FALSE(UseButton().ActiveSelf()) << "no offer while the cutscene holds the game";
    EXPECT_FALSE(On<Hotspot>("Far").Use()) << "already running";

    MoveTo("Hero", {0.0f, 0.0f, -8.0f});
    EXPECT_FALSE(On<HotspotPrompt>("Canvas").Use()) << "nothing offered out of reach";
}

TEST_F(HotspotTest, AHotspotWithoutAnInteractionWarns) {
    world.Find("Near")->GetComponent<Cutscene>()->SetEnabled(false);
    // The crate has a collider but no cutscene, so this hotspot has nothing to run and Use reports
    // false along with the warning.
    auto& bare = world.Find("Crate")->AddComponent<Hotspot>();
    EXPECT_FALSE(bare.Use());
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "Crate: hotspot has no interaction to run"));
}

TEST_F(HotspotTest, AZoneRunsItsCutsceneOnceWhenThePlayerWalksIn) {
    // The crate is put right inside the zone's box, so the tag alone can be what keeps the count
    // at 0.
    MoveTo("Crate", {0.0f, 0.0f, 10.0f});
    EXPECT_EQ(On<TriggerZone>("Zone").Runs(), 0) << "not for an object without the tag";
    MoveTo("Hero", {0.0f, 0.0f, 10.0f});
    EXPECT_EQ(On<TriggerZone>("Zone").Runs(), 1);
    EXPECT_TRUE(On<Cutscene>("Arrival").IsRunning());
    MoveTo("Hero", {0.0f, 0.0f, 0.0f});
    MoveTo("Hero", {0.0f, 0.0f, 10.0f});
    EXPECT_EQ(On<TriggerZone>("Zone").Runs(), 1) << "a zone for once is spent";
}

TEST_F(HotspotTest, TheFirstPersonStickTurnsTheViewAndTiltsItWithinItsLimit) {
    glm::vec2 aim(1.0f, 1.0f);
    // The lambda holds aim by reference, so assigning to aim further down moves the stick without
    // setting the function again.
    rt.Service<InputFunctions>().getFreeAim = [&aim](bool) { return aim; };
    for (int frame = 0; frame < 4; ++frame)
        rt.Step();
    auto& look =
        *world.Find("Hero")->FindChild("Rig")->GetComponent<horror::FirstPersonController>();
    // The expected turn is the look speed of 90 degrees a second times the time passed, with the
    // frame length taken from the runtime instead of being assumed.
    const float seconds = 4 * rt.GetTime().FrameTime();
    EXPECT_NEAR(look.Yaw(), 90.0f * seconds, 1.0f)
        << "right is a turn to the right " << seconds << " " << rt.GetTime().DeltaTime() << " "
        << world.Find("Hero")->FindChild("Rig")->transform().LocalEulerAngles().y;
    EXPECT_FLOAT_EQ(look.Pitch(), 30.0f) << "held up, the view stops at the limit";
    // At a pitch of 30 degrees the upward part is sin 30 = 0.5, above the 0.4 asked for. The
    // sideways part is sin(yaw) times cos 30, which passes 0.5 once the yaw is beyond about 35
    // degrees.
    const glm::vec3 forward = world.Find("Hero")->FindChild("Rig/Cam")->transform().Forward();
    EXPECT_GT(forward.x, 0.5f);
    EXPECT_GT(forward.y, 0.4f) << "looking up";
    aim = {0.0f, 0.0f};
    const float yaw = look.Yaw();
    rt.Step();
    EXPECT_FLOAT_EQ(look.Yaw(), yaw) << "a stick at rest leaves the view";
}

}  // namespace
}  // namespace mirewind::framework
