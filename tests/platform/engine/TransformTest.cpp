/*
 * Checks the arithmetic of Transform: axis directions, composition through parents, reparenting,
 * LookAt, Euler angles, rotation and translation in either space, and change stamps. The fixture
 * builds a moved, turned and enlarged parent and a child that starts unattached, so each test
 * decides when the parent begins to matter. Rotations and positions are compared through the Near
 * helpers with a tolerance, except in the stamp test, which demands exact equality. Expected
 * values follow from a 90 degree yaw taking +Z to +X and +X to -Z.
 */
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <cmath>

#include "EngineFixture.h"

namespace mirewind::engine {
namespace {

// Allowed difference for each component of a vector, not for its length.
constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected) {
    if (glm::all(glm::epsilonEqual(actual, expected, kEps)))
        return ::testing::AssertionSuccess();
    // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print both vectors.
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

::testing::AssertionResult Near(const glm::quat& actual, const glm::quat& expected) {
    // q and -q describe the same rotation, hence the absolute value. The dot product is the cosine
    // of half the angle between them, so this bound accepts about 0.16 degrees.
    if (std::abs(glm::dot(actual, expected)) > 1.0f - 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ";
}

glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

// Degrees equal modulo 360.
bool SameAngle(float a, float b) {
    // Angles on both sides of the wrap differ by almost a full turn: 359.995 against 0 leaves
    // 359.995, which the second comparison accepts.
    float d = std::fmod(std::abs(a - b), 360.0f);
    return d < 1e-2f || d > 360.0f - 1e-2f;
}

class TransformTest : public test::EngineTest {
  protected:
    // A parent at (1, 2, 3), turned 90 degrees to the right, twice as large.
    TransformTest() : parent(world.CreateObject("Parent")), child(world.CreateObject("Child")) {
        parent.transform().SetLocalPosition({1, 2, 3});
        parent.transform().SetLocalRotation(Yaw(90));
        parent.transform().SetLocalScale(glm::vec3(2));
    }
    // The references are bound in the constructor from the base fixture's world, which exists by
    // then. The child is created without a parent.
    GameObject& parent;
    GameObject& child;
};

TEST_F(TransformTest, AxesFollowTheEngineConvention) {
    Transform& t = child.transform();
    EXPECT_TRUE(Near(t.Forward(), {0, 0, 1}));
    EXPECT_TRUE(Near(t.Up(), {0, 1, 0}));
    EXPECT_TRUE(Near(t.Right(), {1, 0, 0}));
    // A positive turn about the up axis turns forward to the right, pitching down tilts it down.
    t.SetEulerAngles({0, 90, 0});
    EXPECT_TRUE(Near(t.Forward(), {1, 0, 0}));
    t.SetEulerAngles({90, 0, 0});
    EXPECT_TRUE(Near(t.Forward(), {0, -1, 0}));
}

TEST_F(TransformTest, WorldValuesComposeThroughTheParents) {
    child.SetParent(&parent, false);
    child.transform().SetLocalPosition({1, 0, 0});
    child.transform().SetLocalRotation(Yaw(90));

    // Scale comes first, then rotation, then offset: (1, 0, 0) doubles to (2, 0, 0), turns to (0,
    // 0, -2), and adding (1, 2, 3) gives (1, 2, 1).
    EXPECT_TRUE(Near(child.transform().Position(), {1, 2, 1}));
    EXPECT_TRUE(Near(child.transform().Rotation(), Yaw(180)));
    EXPECT_TRUE(Near(child.transform().LossyScale(), glm::vec3(2)));
    EXPECT_TRUE(Near(child.transform().Forward(), {0, 0, -1}));

    GameObject& grandchild = world.CreateObject("Grandchild", &child);
    grandchild.transform().SetLocalPosition({0, 0, 1});
    // The scale of 2 reaches the grandchild: (0, 0, 1) becomes (0, 0, 2), the 180 degree turn
    // makes it (0, 0, -2), and from (1, 2, 1) that ends at (1, 2, -1).
    EXPECT_TRUE(Near(grandchild.transform().Position(), {1, 2, -1}));

    child.transform().SetPosition({5, 5, 5});
    EXPECT_TRUE(Near(child.transform().Position(), {5, 5, 5}));
    // The world setter has to store a local value which the parent maps back to the requested
    // point.
    EXPECT_TRUE(
        Near(parent.transform().TransformPoint(child.transform().LocalPosition()), {5, 5, 5}));
    child.transform().SetRotation(Yaw(-30));
    EXPECT_TRUE(Near(child.transform().Rotation(), Yaw(-30)));
    // The parent contributes 90 degrees, so a world yaw of -30 needs a local yaw of -120.
    EXPECT_TRUE(Near(child.transform().LocalRotation(), Yaw(-120)));

    // An arbitrary point with no zero components, so that a swapped axis or a missed scale would
    // show in the round trip.
    const glm::vec3 p{0.3f, -4.0f, 2.5f};
    EXPECT_TRUE(Near(
        grandchild.transform().InverseTransformPoint(grandchild.transform().TransformPoint(p)), p));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalLayout) {
    child.transform().SetPosition({4, 2, 3});
    child.transform().SetRotation(Yaw(45));
    child.transform().SetLocalScale(glm::vec3(4));

    // With true, the world pose stays and the local values are recomputed: a world scale of 4
    // under a parent of scale 2 becomes a local 2.
    child.SetParent(&parent, true);
    EXPECT_EQ(child.Parent(), &parent);
    EXPECT_TRUE(Near(child.transform().Position(), {4, 2, 3}));
    EXPECT_TRUE(Near(child.transform().Rotation(), Yaw(45)));
    EXPECT_TRUE(Near(child.transform().LossyScale(), glm::vec3(4)));
    EXPECT_TRUE(Near(child.transform().LocalScale(), glm::vec3(2)));

    // Detaching with true is the reverse, so the local scale returns to 4.
    child.SetParent(nullptr, true);
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_TRUE(Near(child.transform().Position(), {4, 2, 3}));
    EXPECT_TRUE(Near(child.transform().LocalScale(), glm::vec3(4)));

    child.transform().SetLocalPosition({1, 0, 0});
    // With false, the local values stay and the object moves in the world, here to the same (1, 2,
    // 1) as in the composition test.
    child.SetParent(&parent, false);
    EXPECT_TRUE(Near(child.transform().LocalPosition(), {1, 0, 0}));
    EXPECT_TRUE(Near(child.transform().Position(), {1, 2, 1}));
}

TEST_F(TransformTest, SetParentRefusesLoopsAndDestroyedParents) {
    child.SetParent(&parent);
    // Parent is already above child, so this would close a loop. The call leaves the hierarchy as
    // it was and logs an error.
    parent.SetParent(&child);
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "descendant"));

    GameObject& doomed = world.CreateObject("Doomed");
    world.DestroyImmediate(doomed);
    GameObject& stray = world.CreateObject("Stray");
    stray.SetTag("Stray");
    stray.SetParent(&doomed);
    ASSERT_EQ(stray.Parent(), nullptr);
    // The step gives pending destruction a chance to run; Stray must still be found afterwards and
    // not go down with the destroyed object.
    rt.Step();
    EXPECT_EQ(world.FindWithTag("Stray"), &stray);
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
    // The last two targets lie straight up and down, where forward is parallel to the up axis and
    // a plain cross product would be zero and lead to NaN.
    const glm::vec3 targets[] = {{0, 0, 10}, {10, 0, 0}, {-3, 4, -5}, {0, 10, 0}, {0, -10, 0}};
    Transform& t = child.transform();
    t.SetPosition({0, 0, 0});
    for (const auto& target : targets) {
        SCOPED_TRACE(::testing::Message() << target.x << " " << target.y << " " << target.z);
        t.LookAt(target);
        EXPECT_TRUE(Near(t.Forward(), glm::normalize(target)));
        EXPECT_FALSE(glm::any(glm::isnan(t.Rotation())));
        // Looking straight up or down leaves no level direction to measure roll against, so only
        // the first three targets are checked for it.
        if (std::abs(target.y) < 5.0f) {
            EXPECT_NEAR(glm::dot(t.Right(), {0, 1, 0}), 0.0f, kEps) << "no roll";
            EXPECT_GT(t.Up().y, 0.0f);
        }
    }

    // Under a turned parent, LookAt works in world space.
    child.SetParent(&parent, false);
    // After the attachment the child's local zero lies at world (1, 2, 3), so this target is
    // straight ahead along +Z. Treated as a local point, it would give another direction.
    t.LookAt({1, 2, 10});
    EXPECT_TRUE(Near(t.Forward(), glm::normalize(glm::vec3(1, 2, 10) - t.Position())));

    t.SetForward({0, 0, -1});
    EXPECT_TRUE(Near(t.Forward(), {0, 0, -1}));
    glm::quat before = t.Rotation();
    // The direction to the target has zero length and cannot be normalised, so the old rotation
    // must be kept.
    t.LookAt(t.Position());
    EXPECT_TRUE(Near(t.Rotation(), before)) << "looking at its own position changes nothing";
}

TEST_F(TransformTest, EulerAnglesRoundTripAndApplyZThenXThenY) {
    const glm::vec3 angles[] = {{0, 0, 0},    {10, 20, 30},  {-45, 170, 5},
                                {80, -90, 0}, {0, 359, 181}, {30, 0, -60}};
    for (const auto& a : angles) {
        SCOPED_TRACE(::testing::Message() << a.x << " " << a.y << " " << a.z);
        glm::quat q = Transform::FromEuler(a);
        // Quaternion products act from right to left, so the z turn written last is the first to
        // be applied.
        glm::quat expected = glm::angleAxis(glm::radians(a.y), glm::vec3(0, 1, 0)) *
                             glm::angleAxis(glm::radians(a.x), glm::vec3(1, 0, 0)) *
                             glm::angleAxis(glm::radians(a.z), glm::vec3(0, 0, 1));
        EXPECT_TRUE(Near(q, expected));

        // One rotation can have several Euler triples, so the result is first judged by converting
        // it back into a rotation.
        glm::vec3 back = Transform::ToEuler(q);
        EXPECT_TRUE(Near(Transform::FromEuler(back), q));
        // Near a pitch of 90 degrees yaw and roll turn about the same axis and cannot be told
        // apart, so angles are compared one by one only away from it.
        if (std::abs(a.x) < 89.0f) {
            EXPECT_TRUE(SameAngle(back.x, a.x)) << back.x;
            EXPECT_TRUE(SameAngle(back.y, a.y)) << back.y;
            EXPECT_TRUE(SameAngle(back.z, a.z)) << back.z;
        }
        // Returned angles lie in [0, 360): a pitch of -45 comes back as 315, which SameAngle
        // treats as equal.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    child.transform().SetLocalEulerAngles({10, 20, 30});
    EXPECT_TRUE(Near(child.transform().LocalEulerAngles(), {10, 20, 30}));
}

TEST_F(TransformTest, RotateInOwnSpaceTurnsAboutTheObjectsAxes) {
    Transform& t = child.transform();
    t.SetRotation(Yaw(90));
    t.Rotate({0, 0, 90}, Space::Self);
    EXPECT_TRUE(Near(t.Forward(), {1, 0, 0})) << "a roll keeps the nose where it was";
    // In own space, up first rolls from +Y to -X, and the 90 degree yaw then carries it to +Z.
    EXPECT_TRUE(Near(t.Up(), {0, 0, 1}));

    t.SetRotation(Yaw(90));
    t.Rotate({0, 0, 90}, Space::World);
    // About the world z axis the nose itself turns, from +X up to +Y.
    EXPECT_TRUE(Near(t.Forward(), {0, 1, 0}));

    // Under a parent, own space is still the object's own.
    child.SetParent(&parent, false);
    t.SetLocalRotation(glm::quat(1, 0, 0, 0));
    t.Rotate({0, 90, 0}, Space::Self);
    EXPECT_TRUE(Near(t.Forward(), {0, 0, -1}));

    t.SetRotation(glm::quat(1, 0, 0, 0));
    // The translation is measured in world units along the object's axes: the checks below expect
    // a step of 1 although the parent's scale is 2.
    t.Translate({0, 0, 1}, Space::Self);
    glm::vec3 at = t.Position();
    t.SetRotation(Yaw(90));
    t.Translate({0, 0, 1}, Space::Self);
    EXPECT_TRUE(Near(t.Position(), at + glm::vec3(1, 0, 0)));
    t.Translate({0, 0, 1}, Space::World);
    EXPECT_TRUE(Near(t.Position(), at + glm::vec3(1, 0, 1)));
}

// A pose set to the bits it holds changes nothing, so nothing that follows the stamps (the
// caches, the colliders' sync) works again; any other bits, -0 for 0 included, are a change.
TEST_F(TransformTest, SettingTheHeldPoseStampsNothing) {
    child.SetParent(&parent, false);
    Transform& t = child.transform();
    t.SetLocalPosition({0.5f, 0, 0});
    t.SetLocalRotation(Yaw(30));
    // This local hides the fixture's world for the rest of the test.
    const glm::vec3 world = t.Position();
    const glm::quat turned = t.Rotation();
    const std::uint64_t stamp = t.ChangeStamp();
    t.SetLocalPosition({0.5f, 0, 0});
    t.SetLocalRotation(Yaw(30));
    // Writing back the value just read must count as no change, like the repeated literals above.
    t.SetLocalScale(t.LocalScale());
    EXPECT_EQ(t.ChangeStamp(), stamp);
    EXPECT_EQ(t.Position(), world);
    EXPECT_EQ(t.Rotation(), turned);

    struct Case {
        const char* what;
        void (*set)(Transform&);
    };
    const Case changes[] = {
        {"local position",
         [](Transform& x) {
             // -0.0f compares equal to 0.0f, so a setter that tested with == would miss this
             // change; only the sign bit of y differs.
             x.SetLocalPosition({0.5f, -0.0f, 0});
         }},
        {"world position", [](Transform& x) { x.SetPosition(x.Position() + glm::vec3(1, 0, 0)); }},
        {"local rotation", [](Transform& x) { x.SetLocalRotation(Yaw(31)); }},
        {"world rotation", [](Transform& x) { x.SetRotation(Yaw(10)); }},
        {"local scale",
         [](Transform& x) {
             x.SetLocalScale({1, 2, 1});
         }},
    };
    // The changes run one after another on the same transform, so each starts from what the last
    // one left, and the stamp is read afresh each time.
    for (const Case& c : changes) {
        const std::uint64_t before = t.ChangeStamp();
        c.set(t);
        EXPECT_GT(t.ChangeStamp(), before) << c.what;
    }
}

}  // namespace
}  // namespace mirewind::engine
