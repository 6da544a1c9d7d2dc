/*
 * Checks how far a NonPlayerCharacter gets along z while it follows a leader that stands ten units
 * ahead. The tests call FollowObject, run frames of kFrame seconds and compare its position with
 * speed times time, with the halting distance, or with where it stood when the following ended.
 */
#include "platform/framework/NonPlayerCharacter.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>

#include "../engine/EngineFixture.h"

namespace mirewind::framework {
namespace {

using engine::test::kFrame;

class NonPlayerCharacterTest : public engine::test::EngineTest {
  protected:
    // Walking and running get different speeds, so a test can tell which one was used.
    NonPlayerCharacterTest() {
        engine::GameObject& o = world.CreateObject("Janitor");
        npc = &o.AddComponent<NonPlayerCharacter>();
        npc->walkSpeed = 2.0f;
        npc->runSpeed = 4.0f;
        leader = &world.CreateObject("Leader");
        leader->transform().SetPosition({0, 0, 10});
        rt.Step();
    }
    float Z() const { return npc->transform().Position().z; }

    NonPlayerCharacter* npc = nullptr;
    engine::GameObject* leader = nullptr;
};

struct PaceCase {
    const char* name;
    bool running;
    float walkScale;
    float runScale;
    float metresPerSecond;
};

class NonPlayerCharacterPace : public NonPlayerCharacterTest,
                               public ::testing::WithParamInterface<PaceCase> {};

TEST_P(NonPlayerCharacterPace, FollowsAtItsSpeedTimesItsScale) {
    const PaceCase& c = GetParam();
    npc->followRunning = c.running;
    npc->walkSpeedScale = c.walkScale;
    npc->runSpeedScale = c.runScale;
    npc->FollowObject(leader);
    // One second, which ends short of the halting distance even at 4 units a second: WalkDoubled
    // covers 2 * 2 * 8 / 8 = 4.
    rt.Run(8);
    EXPECT_NEAR(Z(), c.metresPerSecond * 8 * kFrame, 1e-4f);
}

// WalkDoubled and Run put 0 in the scale of the other pace, so a mix-up would leave the character
// standing.
INSTANTIATE_TEST_SUITE_P(Paces, NonPlayerCharacterPace,
                         ::testing::Values(PaceCase{"Walk", false, 1.0f, 1.0f, 2.0f},
                                           PaceCase{"WalkDoubled", false, 2.0f, 0.0f, 4.0f},
                                           PaceCase{"WalkFrozen", false, 0.0f, 1.0f, 0.0f},
                                           PaceCase{"Run", true, 0.0f, 1.0f, 4.0f},
                                           PaceCase{"RunFrozen", true, 1.0f, 0.0f, 0.0f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(NonPlayerCharacterTest, HaltsWithinItsDistanceAndStandsOnceItStopsFollowing) {
    npc->FollowObject(leader);
    // 7.5 seconds at 2 units a second would cover 15, so the character has time to reach its halt
    // at 9.
    rt.Run(60);
    EXPECT_NEAR(Z(), 10.0f - npc->followDistance, 1e-4f) << "it does not walk into the leader";
    npc->StopFollowing();
    EXPECT_FALSE(npc->IsFollowing());
    leader->transform().SetPosition({0, 0, 20});
    rt.Run(8);
    EXPECT_NEAR(Z(), 9.0f, 1e-4f);
}

TEST_F(NonPlayerCharacterTest, ALeaderThatIsDestroyedEndsTheFollowing) {
    npc->FollowObject(leader);
    rt.Step();
    world.Destroy(*leader);
    // z is read after this step, so movement in the frame of the destruction does not count; from
    // then on the position must stay exactly the same.
    rt.Step();
    const float z = Z();
    rt.Run(4);
    EXPECT_FALSE(npc->IsFollowing());
    EXPECT_EQ(Z(), z);
}

}  // namespace
}  // namespace mirewind::framework
