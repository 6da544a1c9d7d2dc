/*
 * Checks that one toggle component switches the camera and the light on its own object together,
 * whether it is called directly or by message name. When one of the two is absent, the other must
 * still follow every call, and the gap is logged a single time.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/render/Camera.h"
#include "platform/engine/render/Light.h"
#include "player/ToggleCamera.h"

namespace mirewind {
namespace {

using ToggleCameraTest = engine::test::EngineTest;

TEST_F(ToggleCameraTest, SwitchesTheCameraAndTheLightTogether) {
    auto& object = world.CreateObject("SecurityCam");
    auto& camera = object.AddComponent<engine::Camera>();
    auto& light = object.AddComponent<engine::Light>();
    auto& toggle = object.AddComponent<ToggleCamera>();

    // Sent by name, as other objects would do it; the true result means that a component took the
    // message. TurnOn below is called directly, so both routes are covered.
    EXPECT_TRUE(object.SendMessage("TurnOff"));
    EXPECT_FALSE(camera.Enabled());
    EXPECT_FALSE(light.IsLit());
    toggle.TurnOn();
    EXPECT_TRUE(camera.Enabled());
    EXPECT_TRUE(light.IsLit());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(ToggleCameraTest, AMissingPieceLeavesTheOtherSwitchedAndWarnsOnce) {
    struct Case {
        const char* name;
        bool withCamera;
        bool withLight;
        const char* warning;
    };
    const Case cases[] = {
        {"no light", true, false, "no Light"},
        {"no camera", false, true, "no Camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by both cases, so it is emptied to let the count of 1 below hold for
        // each.
        log.Clear();
        auto& object = world.CreateObject(c.name);
        auto* camera = c.withCamera ? &object.AddComponent<engine::Camera>() : nullptr;
        auto* light = c.withLight ? &object.AddComponent<engine::Light>() : nullptr;
        auto& toggle = object.AddComponent<ToggleCamera>();
        // Three calls meet the same gap yet may leave one warning. Ending on TurnOff leaves the
        // present piece disabled, which differs from its state after the TurnOn before it.
        toggle.TurnOff();
        toggle.TurnOn();
        toggle.TurnOff();
        if (camera) {
            EXPECT_FALSE(camera->Enabled());
        }
        if (light) {
            EXPECT_FALSE(light->Enabled());
        }
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.warning));
    }
}

}  // namespace
}  // namespace mirewind
