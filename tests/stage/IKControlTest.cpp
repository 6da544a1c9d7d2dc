/*
 * Checks how the control turns its target references into weights, positions and rotations for the
 * animator's IK goals. The fixture puts an animator and the control on one object and gives the
 * control a target for each limb and one to look at. A test changes the switch or the references
 * first and then runs a frame, because the goals are filled in during that frame.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/Animator.h"
#include "stage/IKControl.h"

namespace mirewind {
namespace {

using engine::IKGoal;

constexpr IKGoal kLimbs[] = {IKGoal::RightHand, IKGoal::LeftHand, IKGoal::RightFoot,
                             IKGoal::LeftFoot};

// A schoolgirl whose animator runs an IK pass on its base layer, with a target for each limb
// and something to look at, all placed and turned apart.
class IKControlTest : public engine::test::EngineTest {
  protected:
    IKControlTest() {
        auto controller = std::make_shared<engine::AnimatorController>();
        engine::AnimatorLayer base;
        base.name = "Base Layer";
        // Without this flag the layer would have no IK pass, and there would be no goals for the
        // tests to read.
        base.ikPass = true;
        controller->layers = {base};
        auto& girl = world.CreateObject("Girl");
        animator = &girl.AddComponent<engine::Animator>();
        animator->runtimeAnimatorController = controller;
        ik = &girl.AddComponent<IKControl>();
        // Target number x stands at (x, 2x, 3) and is turned by 20x degrees, so the left hand's,
        // the second, is at (2, 4, 3) and turned by 40. No two poses are alike, which exposes a
        // limb that follows another limb's target.
        float x = 1.0f;
        for (auto* slot : {&ik->rightHandObj, &ik->leftHandObj, &ik->rightFootObj, &ik->leftFootObj,
                           &ik->lookObj}) {
            auto& target = world.CreateObject("Target");
            target.transform().SetPosition({x, 2.0f * x, 3.0f});
            target.transform().SetEulerAngles({0.0f, 20.0f * x, 0.0f});
            *slot = engine::Ref<engine::GameObject>(&target);
            x += 1.0f;
        }
    }

    // Runs one frame and returns the goals of layer 0, the only layer there is. Changes made to
    // the control after this call do not show in them until another frame has run.
    const engine::AnimatorIK& Pass() {
        rt.Step();
        const engine::AnimatorIK* pass = animator->IKPass(0);
        EXPECT_NE(pass, nullptr);
        return *pass;
    }

    engine::Animator* animator = nullptr;
    IKControl* ik = nullptr;
};

// The fixture never sets the control's own animator reference; the first frame has to find it on
// the same object. The look target is emptied here so that the tag has something to fill.
TEST_F(IKControlTest, FirstEnabledFindsTheAnimatorAndTheLookTag) {
    auto& teacher = world.CreateObject("Teacher");
    teacher.SetTag("Player");
    ik->lookObj.Reset();
    ik->lookTag = "Player";
    rt.Step();
    EXPECT_EQ(ik->animator.Get(), animator);
    EXPECT_EQ(ik->lookObj.Get(), &teacher);
}

// The targets are all still in place, so the zero weights can come only from the switch.
TEST_F(IKControlTest, InactiveReleasesEveryLimbAndTheLookEvenWithTargets) {
    ik->ikActive = false;
    const engine::AnimatorIK& pass = Pass();
    for (IKGoal goal : kLimbs) {
        SCOPED_TRACE(static_cast<int>(goal));
        EXPECT_EQ(pass[goal].positionWeight, 0.0f);
        EXPECT_EQ(pass[goal].rotationWeight, 0.0f);
    }
    EXPECT_EQ(pass.lookAt.weight, 0.0f);
}

TEST_F(IKControlTest, HandsTakeTheTargetPoseAndTheHeadLooks) {
    ik->ikActive = true;
    const engine::AnimatorIK& pass = Pass();
    for (auto [goal, target] : {std::pair{IKGoal::RightHand, ik->rightHandObj.Get()},
                                std::pair{IKGoal::LeftHand, ik->leftHandObj.Get()}}) {
        SCOPED_TRACE(static_cast<int>(goal));
        EXPECT_EQ(pass[goal].positionWeight, 1.0f);
        EXPECT_EQ(pass[goal].rotationWeight, 1.0f);
        EXPECT_EQ(pass[goal].position, target->transform().Position());
        // Equal unit quaternions have a dot product of 1, and the tolerance allows for rounding.
        EXPECT_NEAR(glm::dot(pass[goal].rotation, target->transform().Rotation()), 1.0f, 1e-5f);
    }
    EXPECT_EQ(pass.lookAt.weight, 1.0f);
    EXPECT_EQ(pass.lookAt.bodyWeight, 0.5f);
    EXPECT_EQ(pass.lookAt.headWeight, 1.0f);
    EXPECT_EQ(pass.lookAt.eyesWeight, 1.0f);
    EXPECT_EQ(pass.lookAt.clampWeight, 0.5f);
    EXPECT_EQ(pass.lookAt.position, ik->lookObj->transform().Position());
}

// A foot gets full rotation weight but no position weight, and its position is not even written:
// it stays at zero although the right foot's target stands at (3, 6, 3).
TEST_F(IKControlTest, AFootTargetTurnsTheFootButNeverMovesIt) {
    ik->ikActive = true;
    const engine::AnimatorIK& pass = Pass();
    for (auto [goal, target] : {std::pair{IKGoal::RightFoot, ik->rightFootObj.Get()},
                                std::pair{IKGoal::LeftFoot, ik->leftFootObj.Get()}}) {
        SCOPED_TRACE(static_cast<int>(goal));
        EXPECT_EQ(pass[goal].rotationWeight, 1.0f);
        EXPECT_NEAR(glm::dot(pass[goal].rotation, target->transform().Rotation()), 1.0f, 1e-5f);
        EXPECT_EQ(pass[goal].positionWeight, 0.0f);
        EXPECT_EQ(pass[goal].position, glm::vec3(0.0f));
    }
}

// Each reference is tested on its own: the emptied ones keep weight 0 while the left hand still
// gets 1.
TEST_F(IKControlTest, MissingTargetsAreLeftAlone) {
    ik->ikActive = true;
    ik->rightHandObj.Reset();
    ik->leftFootObj.Reset();
    ik->lookObj.Reset();
    const engine::AnimatorIK& pass = Pass();
    EXPECT_EQ(pass[IKGoal::RightHand].positionWeight, 0.0f);
    EXPECT_EQ(pass[IKGoal::LeftFoot].rotationWeight, 0.0f);
    EXPECT_EQ(pass[IKGoal::LeftHand].positionWeight, 1.0f);
    EXPECT_EQ(pass.lookAt.weight, 0.0f);
}

// The first frame lets the control find its animator, so that clearing the reference afterwards
// lasts. The pass is then called directly and has to return without a warning.
TEST_F(IKControlTest, WithoutAnAnimatorThePassDoesNothing) {
    rt.Step();
    ik->animator.Reset();
    ik->ikActive = true;
    ik->OnAnimatorPass(0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

// Without a player the search only logs and keeps the old target. With one, it takes the child
// named "First Person Cam", not the player itself.
TEST_F(IKControlTest, FindPlayerLooksAtTheFirstPersonCamera) {
    engine::GameObject* before = ik->lookObj.Get();
    ik->FindPlayer();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "NOT Find"));
    EXPECT_EQ(ik->lookObj.Get(), before) << "no player, yet the look target was dropped";

    auto& player = world.CreateObject("Player");
    player.SetTag("Player");
    auto& eyes = world.CreateObject("First Person Cam", &player);
    ik->FindPlayer();
    EXPECT_EQ(ik->lookObj.Get(), &eyes);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Find Player!"));

    // Removed at once, so the next search runs without a frame in between. Unlike a missing
    // player, a missing camera does clear the look target.
    world.DestroyImmediate(eyes);
    ik->FindPlayer();
    EXPECT_EQ(ik->lookObj.Get(), nullptr) << "a player without the camera: nothing to look at";
}

}  // namespace
}  // namespace mirewind
