/*
 * Drives a drawer and a door through the engine's frame loop and checks the pose their
 * MovableObject gives them. The fixture builds both from scene JSON; the tests then open or close
 * a part, step the runtime in 1/8 s frames and read the transform back. Openness runs from 0 at
 * the closed pose to 1 at the open one, and the pose follows from it.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Transform.h"
#include "platform/framework/MovableObject.h"

namespace mirewind::framework {
namespace {

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped.
// Rounding can lift it just above 1, where acos gives NaN, hence the cap. A dot of 0.5 gives 2 *
// 60 = 120 degrees.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

// A drawer that slides half a unit out over a second, and a door that swings further than
// half a turn over two; both stand off the origin, so the closed pose is their own.
class MovableObjectTest : public engine::test::EngineTest {
  protected:
    MovableObjectTest() {
        content.Scene("Room", R"({"objects": [
            {"name": "Drawer", "position": [1, 0, 2],
             "components": [{"type": "MovableObject", "openOffset": [0, 0, 0.5]}]},
            {"name": "Door", "rotation": [0, 30, 0],
             "components": [{"type": "MovableObject", "openAngles": [0, -200, 0],
                             "moveTime": 2.0}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Room"));
        rt.Step();
    }
    MovableObject& Part(const char* name) const {
        return *world.Find(name)->GetComponent<MovableObject>();
    }
    float DrawerZ() const { return world.Find("Drawer")->transform().LocalPosition().z; }
};

TEST_F(MovableObjectTest, ADrawerSlidesOutOverItsMoveTimeAndBackFromWhereItIs) {
    MovableObject& drawer = Part("Drawer");
    drawer.Open();
    // Four frames are half a second, half the drawer's move: z is 2 + 0.5 * 0.5 = 2.25.
    rt.Run(4);
    EXPECT_FLOAT_EQ(drawer.Openness(), 0.5f);
    EXPECT_FLOAT_EQ(DrawerZ(), 2.25f);
    rt.Run(6);
    EXPECT_FLOAT_EQ(drawer.Openness(), 1.0f);
    EXPECT_FLOAT_EQ(DrawerZ(), 2.5f);
    EXPECT_FALSE(drawer.IsMoving());

    drawer.Close();
    rt.Run(2);
    drawer.Open();
    rt.Run(1);
    EXPECT_FLOAT_EQ(drawer.Openness(), 0.875f) << "turned back a quarter, then on an eighth";
    drawer.Close();
    // Seven frames would close it from 0.875; the rest show that it stops at the closed pose.
    rt.Run(20);
    EXPECT_FLOAT_EQ(DrawerZ(), 2.0f);
    EXPECT_FLOAT_EQ(world.Find("Drawer")->transform().LocalPosition().x, 1.0f);
}

TEST_F(MovableObjectTest, ADoorSwingsTheWayItWasSetUpEvenPastHalfATurn) {
    const glm::quat closed = engine::Transform::FromEuler({0, 30, 0});
    world.Find("Door")->SendMessage("Open");
    rt.Run(8);
    EXPECT_LT(AngleBetween(world.Find("Door")->transform().LocalRotation(),
                           closed * engine::Transform::FromEuler({0, -100, 0})),
              0.01f)
        << "halfway is a hundred degrees the set way, not eighty the short way";
    // At the end, -200 and +160 degrees are the same pose, so the check halfway above is the one
    // that tells the direction.
    rt.Run(8);
    EXPECT_LT(AngleBetween(world.Find("Door")->transform().LocalRotation(),
                           closed * engine::Transform::FromEuler({0, -200, 0})),
              0.01f);
    world.Find("Door")->SendMessage("Close");
    rt.Run(16);
    EXPECT_LT(AngleBetween(world.Find("Door")->transform().LocalRotation(), closed), 0.01f);
}

TEST_F(MovableObjectTest, WithoutAMoveTimeThePartJumps) {
    MovableObject& drawer = Part("Drawer");
    drawer.moveTime = 0.0f;
    // No frame runs between the call and the check, so Open itself must set the pose.
    drawer.Open();
    EXPECT_FLOAT_EQ(DrawerZ(), 2.5f);
    drawer.Close();
    EXPECT_FLOAT_EQ(DrawerZ(), 2.0f);

    drawer.moveTime = 1.0f;
    drawer.Open();
    drawer.moveTime = 0.0f;
    rt.Step();
    EXPECT_FLOAT_EQ(DrawerZ(), 2.5f) << "a move time taken away mid-way finishes the move";
}

}  // namespace
}  // namespace mirewind::framework
