/*
 * Checks a rigid body's motion against sums worked out by hand. Each test places crates through
 * the fixture, sets fields on the body or pushes it, steps `rt`, then reads back velocity,
 * position or centre of mass. A push of the default kind counts for one step, while an impulse
 * changes the velocity during the call, so where a test steps matters as much as how it pushes.
 * Expected values are built from `kFrame` and so follow the frame length.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "PhysicsFixture.h"
#include "platform/engine/physics/Rigidbody.h"

namespace mirewind::engine {
namespace {

using test::kFrame;

class RigidbodyTest : public test::PhysicsTest {
  protected:
    // A unit crate with a body at `position`, without gravity unless asked.
    Rigidbody& Crate(const glm::vec3& position, bool gravity = false) {
        // The body goes on the object that owns the new collider. Drag on turning is zeroed so
        // that angular velocity can be compared with a plain product of torque, inertia and time.
        auto& body = Box("Crate", position).gameObject().AddComponent<Rigidbody>();
        body.useGravity = gravity;
        body.angularDrag = 0.0f;
        return body;
    }
};

TEST_F(RigidbodyTest, GravityPullsADynamicBodyAndNothingElse) {
    Rigidbody& falling = Crate({0, 10, 0}, true);
    Rigidbody& floating = Crate({5, 10, 0}, false);
    Rigidbody& held = Crate({10, 10, 0}, true);
    held.isKinematic = true;
    rt.Run(4);

    // Over four steps the speed reaches 1, 2, 3 and then 4 times g * kFrame, so the drops add up
    // to 1 + 2 + 3 + 4 = 10 times g * kFrame * kFrame.
    const float g = 9.81f;
    EXPECT_NEAR(falling.Velocity().y, -g * kFrame * 4, 1e-4f);
    // Semi-implicit steps: each moves by the velocity it has just reached.
    EXPECT_NEAR(falling.transform().Position().y, 10.0f - g * kFrame * kFrame * 10.0f, 1e-4f);
    EXPECT_EQ(floating.transform().Position(), glm::vec3(5, 10, 0));
    EXPECT_EQ(held.transform().Position(), glm::vec3(10, 10, 0));

    // The ray comes down on the top face, half a unit above the crate's centre, so the hit height
    // shows where the collider is now.
    auto hit = physics.Raycast({0, 20, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, falling.transform().Position().y + 0.5f, 1e-3f)
        << "its collider went with it";
}

TEST_F(RigidbodyTest, AForceThroughTheCentreMovesWithoutTurning) {
    Rigidbody& body = Crate({0, 0, 0});
    body.mass = 2.0f;
    body.AddForceAtPosition({10, 0, 0}, {0, 0, 0});
    rt.Step();
    // A force of 10 on a mass of 2 accelerates by 5, held for one frame.
    EXPECT_NEAR(body.Velocity().x, 10.0f / 2.0f * kFrame, 1e-5f);
    EXPECT_EQ(body.AngularVelocity(), glm::vec3(0.0f));
    EXPECT_NEAR(body.transform().Position().x, 5.0f * kFrame * kFrame, 1e-5f);
    rt.Step();
    EXPECT_NEAR(body.Velocity().x, 5.0f * kFrame, 1e-5f) << "a force lasts one step";

    // 4 / 2 = 2, with no kFrame in the sum and no step before the check.
    body.AddForce({0, 0, 4}, ForceKind::Impulse);
    EXPECT_NEAR(body.Velocity().z, 2.0f, 1e-5f) << "an impulse acts at once";
}

TEST_F(RigidbodyTest, AForceOffTheCentreTurnsTheBodyTheWayItPushes) {
    Rigidbody& body = Crate({0, 0, 0});
    // Pushed forwards on its right side, a crate turns to the left about its centre.
    body.AddForceAtPosition({0, 0, 10}, {0.5f, 0, 0});
    // The arm (0.5, 0, 0) crossed with the force (0, 0, 10) gives a torque of (0, -5, 0). Divided
    // by 1/6 that is -30 about y, held for one frame.
    rt.Step();
    // A unit box of mass 1 resists turning with 1/6 about each axis.
    EXPECT_NEAR(body.AngularVelocity().y, -5.0f * 6.0f * kFrame, 1e-3f);
    EXPECT_NEAR(body.AngularVelocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(body.Velocity().z, 10.0f * kFrame, 1e-5f);
    rt.Run(3);
    const Transform& t = body.transform();
    // With no drag the turn goes on after the force has ended, carrying the right side ahead of
    // the centre and the left side behind it.
    EXPECT_GT(t.TransformPoint({0.5f, 0, 0}).z, t.Position().z + 0.1f);
    EXPECT_LT(t.TransformPoint({-0.5f, 0, 0}).z, t.Position().z - 0.1f);
    EXPECT_NEAR(t.Position().x, 0.0f, 1e-4f) << "it turns about its centre";
}

TEST_F(RigidbodyTest, TheCentreOfMassIsTheCollidersCentre) {
    Rigidbody& body = Crate({0, 0, 0});
    // Only the collider is shifted, so the object's origin and its centre of mass now lie 2 apart
    // along z.
    body.GetComponent<BoxCollider>()->center = {0, 0, 2};
    rt.Step();
    EXPECT_NEAR(glm::length(body.WorldCenterOfMass() - glm::vec3(0, 0, 2)), 0.0f, 1e-5f);

    body.AddForceAtPosition({1, 0, 0}, {0, 0, 2}, ForceKind::Impulse);
    EXPECT_EQ(body.AngularVelocity(), glm::vec3(0.0f)) << "through the centre";
    // Seen from the centre this push acts at (0, 0, -2), and crossed with (1, 0, 0) that gives (0,
    // -2, 0), hence a negative turn about y.
    body.AddForceAtPosition({1, 0, 0}, {0, 0, 0}, ForceKind::Impulse);
    EXPECT_LT(body.AngularVelocity().y, 0.0f) << "behind the centre";

    rt.Step();
    const glm::vec3 centre = body.WorldCenterOfMass();
    EXPECT_NEAR(centre.x, 2.0f * kFrame, 1e-4f) << "the centre only goes with the velocity";
    EXPECT_NEAR(centre.z, 2.0f, 1e-4f);
    EXPECT_GT(std::abs(body.transform().Position().x - centre.x), 0.01f)
        << "while the object's origin swings around it";
}

TEST_F(RigidbodyTest, AKinematicBodyTakesNoPushes) {
    Rigidbody& body = Crate({0, 0, 0}, true);
    // Gravity is left on, so the zeros below cover it as well as the two pushes.
    body.isKinematic = true;
    body.AddForceAtPosition({0, 0, 10}, {0.5f, 0, 0}, ForceKind::Impulse);
    body.AddForce({10, 0, 0});
    rt.Run(2);
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
    EXPECT_EQ(body.AngularVelocity(), glm::vec3(0.0f));
    EXPECT_EQ(body.transform().Position(), glm::vec3(0.0f));
}

TEST_F(RigidbodyTest, AShotPushesTheBodyOfTheColliderItHits) {
    GameObject& zombie = Object("Zombie", {0, 0, 10});
    auto& body = zombie.AddComponent<Rigidbody>();
    body.useGravity = false;
    zombie.AddComponent<BoxCollider>().size = {1, 2, 1};
    // The head is a child with a collider but no body of its own. It spans y 1.05 to 1.55 while
    // the torso box ends at y 1, so a ray at 1.3 can meet only the head.
    Box("Head", {0, 1.3f, 10}, glm::vec3(0.5f), &zombie).gameObject().SetTag("Head");

    auto hit = physics.Raycast({0, 1.3f, 0}, {0, 0, 1}, 250.0f);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->gameObject()->CompareTag("Head"));
    ASSERT_EQ(hit->rigidbody(), &body);
    hit->rigidbody()->AddForceAtPosition(glm::vec3(0, 0, 1) * 20.0f, hit->point);
    rt.Step();
    EXPECT_GT(zombie.transform().Position().z, 10.0f);
    EXPECT_GT(body.AngularVelocity().x, 0.0f) << "hit high, it tips backwards";
}

TEST_F(RigidbodyTest, ABadMassIsReportedAndMovesAsOne) {
    Rigidbody& body = Crate({0, 0, 0});
    body.mass = 0.0f;
    body.AddForce({8, 0, 0});
    // Two steps with the same bad mass must still give a single warning.
    rt.Run(2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "mass 0 is not above 0"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_NEAR(body.Velocity().x, 8.0f * kFrame, 1e-5f);
    EXPECT_TRUE(std::isfinite(body.transform().Position().x));

    body.AddForce({NAN, 0, 0});
    rt.Step();
    EXPECT_TRUE(std::isfinite(body.Velocity().x)) << "a force that is not a number is dropped";
}

}  // namespace
}  // namespace mirewind::engine
