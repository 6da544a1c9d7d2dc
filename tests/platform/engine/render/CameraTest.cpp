/*
 * Checks which camera counts as the main one, where a camera's ray starts and points, and how long
 * full-screen draws last. The draw test goes through a small component that queues its picture
 * from the interface pass, so a stepped frame has to run before the draw list can be read.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/render/Camera.h"
#include "platform/engine/render/ScreenDraws.h"
#include "platform/engine/ui/Sprite.h"

namespace mirewind::engine {
namespace {

using CameraTest = test::EngineTest;

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnTheActiveTaggedObject) {
    EXPECT_EQ(Camera::Main(), nullptr);

    auto& untagged = world.CreateObject("Spare");
    untagged.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr) << "a camera without the tag is not the main one";

    auto& view = world.CreateObject("View");
    view.SetTag(Camera::kMainCameraTag);
    // The disabled camera is added first, so a lookup that stopped at the object's first camera
    // without asking whether it is enabled would miss the second one.
    auto& off = view.AddComponent<Camera>();
    auto& on = view.AddComponent<Camera>();
    off.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &on);

    on.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);

    on.SetEnabled(true);
    view.SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr) << "an inactive object is not found by its tag";
}

TEST_F(CameraTest, RayRunsFromThePositionAlongTheForwardAxis) {
    auto& view = world.CreateObject("View");
    auto& camera = view.AddComponent<Camera>();
    view.transform().SetPosition({1, 2, 3});
    // A yaw of 90 degrees turns the forward axis from +z to +x. The direction is compared with a
    // tolerance because the rotation rounds.
    view.transform().SetEulerAngles({0, 90, 0});
    EXPECT_EQ(camera.RayOrigin(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(camera.RayDirection().x, 1.0f, 1e-5f);
    EXPECT_NEAR(camera.RayDirection().z, 0.0f, 1e-5f);
}

// Draws once, in the interface pass of the frame it is asked to.
class TestScopeDrawer : public Component {
    MW_REFLECTED(TestScopeDrawer, Component)
  public:
    std::shared_ptr<Sprite> picture;
    bool drawNext = false;

  protected:
    void OnInterface() override {
        if (drawNext)
            runtime().Service<ScreenDraws>().DrawFullScreen(picture);
        // Cleared on every pass, so setting the flag once gives one draw and the next frame queues
        // nothing.
        drawNext = false;
    }
};

MW_REGISTER(TestScopeDrawer) {}

TEST_F(CameraTest, ScreenDrawsHoldOnlyThisFramesDrawsAtTheDeviceSize) {
    rt.GetDevice().SetScreenSize(1280, 720);
    auto scope = std::make_shared<Sprite>();
    scope->name = "Scope";
    auto& drawer = world.CreateObject("Drawer").AddComponent<TestScopeDrawer>();
    drawer.picture = scope;

    drawer.drawNext = true;
    rt.Step();
    ASSERT_EQ(rt.Service<ScreenDraws>().ThisFrame().size(), 1u);
    const ScreenDraw& draw = rt.Service<ScreenDraws>().ThisFrame().front();
    EXPECT_EQ(draw.sprite, "Scope");
    EXPECT_EQ(draw.x, 0.0f);
    EXPECT_EQ(draw.y, 0.0f);
    EXPECT_EQ(draw.width, 1280.0f);
    EXPECT_EQ(draw.height, 720.0f);

    rt.Step();
    EXPECT_TRUE(rt.Service<ScreenDraws>().ThisFrame().empty()) << "last frame's draw was kept";

    // The list is already empty after the step above, so an entry found here could only come from
    // the null picture.
    rt.Service<ScreenDraws>().DrawFullScreen(nullptr);
    EXPECT_TRUE(rt.Service<ScreenDraws>().ThisFrame().empty()) << "no picture, nothing drawn";
}

}  // namespace
}  // namespace mirewind::engine
