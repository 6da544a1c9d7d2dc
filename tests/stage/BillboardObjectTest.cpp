/*
 * Checks that a billboard is mirrored on its x axis and turns towards its target camera in each
 * frame, staying upright, and that it keeps its rotation once the camera is taken away.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/render/Camera.h"
#include "stage/BillboardObject.h"

namespace mirewind {
namespace {

using BillboardObjectTest = engine::test::EngineTest;

TEST_F(BillboardObjectTest, MirrorsOnceAndKeepsFacingTheCameraUpright) {
    auto& viewer = world.CreateObject("Viewer");
    auto& camera = viewer.AddComponent<engine::Camera>();
    auto& poster = world.CreateObject("Poster");
    poster.transform().SetPosition({0, 1, 0});
    auto& billboard = poster.AddComponent<BillboardObject>();
    billboard.targetCamera = engine::Ref<engine::Camera>(&camera);

    // Seen from the poster at height 1, the camera is level, then 3 higher, then 3 lower and
    // behind, so the poster must pitch as well as turn.
    const glm::vec3 places[] = {{0, 1, 5}, {5, 4, 1}, {-3, -2, -3}};
    for (const glm::vec3& place : places) {
        SCOPED_TRACE(place.x);
        viewer.transform().SetPosition(place);
        rt.Step();
        // Still -1 after several frames: flipping the scale per frame would alternate the sign.
        EXPECT_EQ(poster.transform().LocalScale(), glm::vec3(-1, 1, 1));
        glm::vec3 toCamera = glm::normalize(place - poster.transform().Position());
        EXPECT_NEAR(glm::dot(poster.transform().Forward(), toCamera), 1.0f, 1e-5f);
        EXPECT_NEAR(poster.transform().Right().y, 0.0f, 1e-5f) << "the poster rolled";
        EXPECT_GT(poster.transform().Up().y, 0.0f) << "the poster turned upside down";
    }

    billboard.targetCamera.Reset();
    glm::quat kept = poster.transform().Rotation();
    rt.Step();
    EXPECT_NEAR(glm::dot(poster.transform().Rotation(), kept), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace mirewind
