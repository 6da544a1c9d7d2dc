/*
 * Runs agents on a small walled yard, frame by frame, and checks where they stand, which way they
 * face and how much of their path is left. The fixture places boxes as navigation geometry; asking
 * for a path or a mesh has the navigation system build one from the boxes that are active, and the
 * agents then move along it as the runtime steps. Distances are worked out for the fixed frame
 * time, an eighth of a second, so an agent with speed 4 covers 0.5 in a frame. Other tests change,
 * remove or overload the geometry, or load it from scene data.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <string>

#include "../EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/navigation/NavMeshAgent.h"
#include "platform/engine/navigation/NavMeshGeometry.h"
#include "platform/engine/navigation/NavigationSystem.h"

namespace mirewind::engine {
namespace {

// Has to be part of the text of the agent's warning. If that wording changes, OffMeshWarnings
// finds nothing and the tests that expect one warning fail.
constexpr const char* kOffMesh = "no navigation mesh under the agent";

// Leaves out the height, because the mesh may lie slightly above or below the floor it was built
// from.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Degrees from +z towards +x: 0 looks along +z and 90 along +x. The result lies between -180 and
// 180, so a turn past the back jumps by 360 and callers have to allow for it.
float Yaw(const Transform& t) {
    const glm::vec3 f = t.Forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// Sends its agent after `target` from its each-frame hook and notes where the agent stands
// when the animator's pass comes.
class TestChaser : public Component {
    MW_REFLECTED(TestChaser, Component)
  public:
    glm::vec3 target{0.0f};
    glm::vec3 seenInPass{0.0f};
    void OnAnimatorPass(int) override { seenInPass = transform().Position(); }

  protected:
    // Sets the destination anew in every frame, and needs a NavMeshAgent on the same object.
    void OnFrame() override { GetComponent<NavMeshAgent>()->SetDestination(target); }
};

MW_REGISTER(TestChaser) {}

// A yard: a 20 by 20 floor whose top is at height 0, and a wall 12 long and 1 thick across
// its middle, from x = -6 to 6 at z = 0, that an agent going from z = -5 to z = 5 must round.
class NavMeshAgentTest : public test::EngineTest {
  protected:
    NavMeshAgentTest() {
        Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        // Centred at height 1 and 2 high, so it stands on the floor. The pointer is good until a
        // test destroys the wall or loads another scene.
        wall = &Box("Wall", {0, 1, 0}, {12, 2, 1});
    }

    GameObject& Box(const char* name, const glm::vec3& position, const glm::vec3& size,
                    bool walkable = true) {
        GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(position);
        auto& geometry = o.AddComponent<NavMeshGeometry>();
        NavMeshBox box;
        box.size = size;
        geometry.boxes.push_back(box);
        geometry.walkable = walkable;
        return o;
    }

    NavMeshAgent& Agent(const glm::vec3& position, float speed) {
        GameObject& o = world.CreateObject("Zombie");
        o.transform().SetPosition(position);
        auto& agent = o.AddComponent<NavMeshAgent>();
        agent.speed = speed;
        // A negative angular speed sets no limit on turning, so these agents face their way at
        // once. The test of turning puts its own value here.
        agent.angularSpeed = -1.0f;
        return agent;
    }

    // Counts the lines that carry this one warning, so other warnings do not disturb the tests
    // that expect exactly one.
    size_t OffMeshWarnings() const {
        size_t n = 0;
        for (const auto& line : log.Lines())
            if (line.level == LogLevel::Warning && line.text.find(kOffMesh) != std::string::npos)
                ++n;
        return n;
    }

    GameObject* wall = nullptr;
};

TEST_F(NavMeshAgentTest, WalksRoundTheWallToItsDestinationAtItsSpeed) {
    NavMeshAgent& agent = Agent({0, 0, -5}, 4.0f);
    ASSERT_TRUE(agent.SetDestination({0, 0, 5}));
    ASSERT_TRUE(agent.HasPath());
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Complete);
    const float planned = agent.RemainingDistance();
    // Touching the wall's corners, the way would be 7.5 to (6, -0.5), 1 past the end and 7.5 on,
    // 16 in all. The agent keeps some clearance, so its path must be longer.
    EXPECT_GT(planned, 16.0f) << "the straight line through the wall is 10";
    EXPECT_LT(planned, 19.0f);

    const float step = 4.0f * test::kFrame;
    int frames = 0;
    // The limit of 100 frames, good for 50 units, ends the loop if the agent gets stuck; the check
    // of the frame count below then fails.
    while (agent.RemainingDistance() > 1e-4f && frames < 100) {
        const glm::vec3 before = agent.transform().Position();
        const float remaining = agent.RemainingDistance();
        rt.Step();
        ++frames;
        const glm::vec3 after = agent.transform().Position();
        // The wall reaches 6 and 0.5 from its centre; 0.3 is added to both so that the agent's
        // body is kept out as well as its middle.
        const bool insideWall = std::abs(after.x) < 6.3f && std::abs(after.z) < 0.8f;
        ASSERT_FALSE(insideWall) << "frame " << frames << " at " << after.x << ", " << after.z;
        // Progress is measured along the path: a full step each frame and whatever is left in the
        // last one. The distance in space below may be shorter, as a step that rounds a corner
        // cuts it.
        EXPECT_NEAR(remaining - agent.RemainingDistance(), std::min(step, remaining), 2e-3f)
            << "frame " << frames;
        EXPECT_LE(glm::distance(before, after), step + 1e-4f);
        const glm::vec3 moved = after - before;
        const glm::vec3 facing = agent.transform().Forward();
        EXPECT_GT(
            glm::dot(glm::normalize(glm::vec2(moved.x, moved.z)), glm::vec2(facing.x, facing.z)),
            0.999f)
            << "faces where it goes, frame " << frames;
    }
    EXPECT_EQ(frames, static_cast<int>(std::ceil(planned / step)));
    EXPECT_LT(Flat(agent.transform().Position(), {0, 0, 5}), 1e-3f);
    EXPECT_NEAR(agent.transform().Position().y, 0.0f, 0.15f);

    const glm::vec3 arrived = agent.transform().Position();
    rt.Run(3);
    EXPECT_EQ(agent.transform().Position(), arrived);
    EXPECT_EQ(agent.Velocity(), glm::vec3(0.0f));
    EXPECT_TRUE(agent.HasPath()) << "the path is kept until a new destination or a reset";
    agent.ResetPath();
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
}

TEST_F(NavMeshAgentTest, StopsWhenToldWithoutSpeedAndWithinItsStoppingDistance) {
    // Without the wall the path is a straight line along z, so positions can be worked out by
    // hand.
    wall->SetActive(false);
    NavMeshAgent& agent = Agent({0, 0, -5}, 2.0f);
    ASSERT_TRUE(agent.SetDestination({0, 0, 5}));
    rt.Run(4);
    const glm::vec3 held = agent.transform().Position();
    // Four frames of 0.25 take it from -5 to -4.
    EXPECT_NEAR(held.z, -4.0f, 1e-3f);

    // Sent by name, as other objects would do it. Stopping holds the agent in place but keeps its
    // path, so it can go on without a new destination.
    agent.gameObject().SendMessage("Stop");
    EXPECT_TRUE(agent.isStopped);
    rt.Run(4);
    EXPECT_EQ(agent.transform().Position(), held);
    EXPECT_TRUE(agent.HasPath());

    agent.gameObject().SendMessage("Resume");
    agent.speed = 0.0f;
    rt.Run(4);
    EXPECT_EQ(agent.transform().Position(), held) << "an agent without speed stands";

    agent.speed = 2.0f;
    agent.stoppingDistance = 2.0f;
    rt.Run(40);
    // It stops 2 short of z = 5. The 7 units from -4 take 28 of the 40 frames, and the rest show
    // that it does not creep on.
    EXPECT_NEAR(agent.transform().Position().z, 3.0f, 1e-3f);
    EXPECT_NEAR(agent.RemainingDistance(), 2.0f, 1e-3f);
    EXPECT_EQ(agent.Velocity(), glm::vec3(0.0f));
}

TEST_F(NavMeshAgentTest, AgentsMoveInTheFrameTheirDestinationIsSetBeforeTheAnimatorPass) {
    wall->SetActive(false);
    NavMeshAgent& agent = Agent({0, 0, -5}, 4.0f);
    auto controller = std::make_shared<AnimatorController>();
    controller->layers.resize(1);
    // Asks for the animator's pass in which TestChaser notes its position.
    controller->layers[0].ikPass = true;
    agent.gameObject().AddComponent<Animator>().runtimeAnimatorController = controller;
    auto& chaser = agent.gameObject().AddComponent<TestChaser>();
    chaser.target = {0, 0, 5};
    rt.Step();
    // One frame at speed 4 is 0.5, so the order within a frame is hook, agent, animator. An agent
    // that moved before the hook ran would still be at -5. `seenInPass` starts at zero, so the
    // comparison below also shows that the pass took place.
    EXPECT_NEAR(agent.transform().Position().z, -4.5f, 1e-3f);
    EXPECT_EQ(chaser.seenInPass, agent.transform().Position());
}

TEST_F(NavMeshAgentTest, TurnsNoFasterThanItsAngularSpeed) {
    wall->SetActive(false);
    // In 17 frames at speed 1 it covers at most 2.125 of the 6 units, so it is still on its way
    // while it turns.
    NavMeshAgent& agent = Agent({0, 0, 2}, 1.0f);
    agent.angularSpeed = 90.0f;
    ASSERT_TRUE(agent.SetDestination({0, 0, 8}));
    agent.transform().SetEulerAngles({0, 180, 0});
    const float perFrame = 90.0f * test::kFrame;
    float yaw = Yaw(agent.transform());
    for (int i = 0; i < 16; ++i) {
        rt.Step();
        const float now = Yaw(agent.transform());
        float turned = std::abs(now - yaw);
        // Takes the short way round the circle: from 180 to -168.75 the difference is 348.75,
        // which becomes 11.25, one frame's share of 90 degrees a second.
        turned = std::min(turned, 360.0f - turned);
        EXPECT_NEAR(turned, perFrame, 1e-2f) << "frame " << i + 1;
        yaw = now;
    }
    EXPECT_NEAR(Yaw(agent.transform()), 0.0f, 1e-2f) << "half a turn in two seconds";
    rt.Step();
    EXPECT_NEAR(Yaw(agent.transform()), 0.0f, 1e-2f);
}

TEST_F(NavMeshAgentTest, ADestinationOffItsPartOfTheMeshEndsAtTheNearestReachablePoint) {
    // The island starts at x = 27 and the floor ends at 10, so no path joins them. SetDestination
    // still succeeds, with a partial path to the nearest point of the agent's own part.
    Box("Island", {30, -0.5f, 0}, {6, 1, 6});
    NavMeshAgent& agent = Agent({0, 0, -5}, 10.0f);
    ASSERT_TRUE(agent.SetDestination({30, 0, 0}));
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Partial);
    rt.Run(30);
    const glm::vec3 p = agent.transform().Position();
    EXPECT_NEAR(p.x, 9.4f, 0.3f) << "the floor's edge, less the agent's radius";
    EXPECT_LT(std::abs(p.z), 0.5f);

    const size_t warnings = log.Count(LogLevel::Warning);
    EXPECT_FALSE(agent.SetDestination({0, 0, 60})) << "nothing near to go to";
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Partial) << "the old path is kept";
    // A different point that fails in the same way, to show that the warning is not repeated for
    // each new place.
    EXPECT_FALSE(agent.SetDestination({0, 0, 61}));
    EXPECT_EQ(log.Count(LogLevel::Warning), warnings + 1) << "one warning, not one per call";
}

TEST_F(NavMeshAgentTest, TheMeshFollowsGeometryThatIsSwitchedOnOrOff) {
    NavigationSystem& navigation = rt.Service<NavigationSystem>();
    const NavMeshPath round = navigation.CalculatePath({0, 0, -5}, {0, 0, 5});
    ASSERT_EQ(round.status, NavMeshPathStatus::Complete);
    EXPECT_GT(round.Length(), 16.0f);
    const int generation = navigation.Generation();

    wall->SetActive(false);
    const NavMeshPath straight = navigation.CalculatePath({0, 0, -5}, {0, 0, 5});
    EXPECT_NEAR(straight.Length(), 10.0f, 1e-2f);
    EXPECT_EQ(straight.corners.size(), 2u);
    // Switching the wall off does not build anything by itself here that a caller must wait for:
    // the next path already uses the new mesh, and one change raises the generation by one.
    EXPECT_EQ(navigation.Generation(), generation + 1);

    NavMeshAgent& agent = Agent({0, 0, -5}, 4.0f);
    ASSERT_TRUE(agent.SetDestination({0, 0, 5}));
    EXPECT_NEAR(agent.RemainingDistance(), 10.0f, 1e-2f);
    wall->SetActive(true);
    rt.Step();
    // The way round is over 16 and one step takes off 0.5, so more than 15 must be left; on the
    // old straight path it would be 9.5.
    EXPECT_GT(agent.RemainingDistance(), 15.0f) << "the agent plans again on the new mesh";
}

TEST_F(NavMeshAgentTest, AnAgentWithNoMeshUnderItStaysPutAndWarnsOnce) {
    struct Case {
        const char* what;
        glm::vec3 position;
    };
    for (const Case& c :
         {Case{"far from the floor", {100, 0, 100}}, Case{"high above the floor", {0, 30, -5}}}) {
        SCOPED_TRACE(c.what);
        log.Clear();
        NavMeshAgent& agent = Agent(c.position, 4.0f);
        rt.Run(5);
        EXPECT_EQ(agent.transform().Position(), c.position);
        EXPECT_FALSE(agent.SetDestination({0, 0, 5}));
        EXPECT_FALSE(agent.IsOnNavMesh());
        rt.Run(5);
        EXPECT_EQ(agent.transform().Position(), c.position);
        EXPECT_EQ(OffMeshWarnings(), 1u);

        // Warping onto the mesh is what frees the agent. The 2 units to its destination then take
        // four of the five frames.
        ASSERT_TRUE(agent.Warp({3, 0, -5}));
        EXPECT_TRUE(agent.SetDestination({3, 0, -3}));
        rt.Run(5);
        EXPECT_LT(Flat(agent.transform().Position(), {3, 0, -3}), 1e-3f);
        EXPECT_EQ(OffMeshWarnings(), 1u);
        // Takes the agent away so that the next case counts the warnings of its own agent alone.
        world.DestroyImmediate(agent.gameObject());
    }
}

TEST_F(NavMeshAgentTest, WithoutAnyGeometryAgentsStand) {
    world.DestroyImmediate(*world.Find("Floor"));
    // `wall` points to a destroyed object from here on and must not be used.
    world.DestroyImmediate(*wall);
    NavMeshAgent& agent = Agent({1, 0, 1}, 4.0f);
    EXPECT_FALSE(agent.SetDestination({5, 0, 5}));
    rt.Run(10);
    EXPECT_EQ(agent.transform().Position(), glm::vec3(1, 0, 1));
    EXPECT_EQ(OffMeshWarnings(), 1u);
    EXPECT_EQ(rt.Service<NavigationSystem>().Mesh(), nullptr);
}

TEST_F(NavMeshAgentTest, GeometryTooLargeForOneMeshIsRefusedWithAnError) {
    // Its top is at -0.5, under the yard's floor, so the refusal comes from the extent. The whole
    // mesh is refused, not just this box, so the floor that was good before carries no agent
    // either.
    Box("Desert", {0, -1, 0}, {100000, 1, 100000});
    NavMeshAgent& agent = Agent({0, 0, -5}, 4.0f);
    EXPECT_FALSE(agent.SetDestination({0, 0, 5}));
    EXPECT_EQ(rt.Service<NavigationSystem>().Mesh(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "a mesh may have; no navigation mesh"));
    rt.Run(3);
    EXPECT_EQ(agent.transform().Position(), glm::vec3(0, 0, -5));

    world.DestroyImmediate(*world.Find("Desert"));
    EXPECT_TRUE(agent.SetDestination({0, 0, 5})) << "the yard alone builds again";
}

TEST_F(NavMeshAgentTest, SceneDataPlacesGeometryAndAgents) {
    // Crates hold the fixture's wall as their first box. The second has a width of 0 and is
    // skipped with a warning that counts from 0 and so names it "box 1"; the first must still take
    // effect.
    content.Scene("Yard", R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [
            {"type": "NavMeshGeometry", "boxes": [{"size": [20, 1, 20]}]}]},
        {"name": "Crates", "components": [
            {"type": "NavMeshGeometry", "walkable": false, "boxes": [
                {"center": [0, 1, 0], "size": [12, 2, 1]},
                {"center": [0, 1, 5], "size": [0, 2, 1]}]}]},
        {"name": "Zombie", "position": [0, 0, -5], "components": [
            {"type": "NavMeshAgent", "speed": 3, "angularSpeed": 720, "stoppingDistance": 0.5}]}
    ]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Yard")) << ::testing::PrintToString(rt.Loader().LastErrors());
    ASSERT_EQ(world.Find("Floor"), nullptr) << "the yard replaced the fixture's scene";
    auto* agent = world.Find("Zombie")->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->speed, 3.0f);
    EXPECT_EQ(agent->stoppingDistance, 0.5f);

    ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
    EXPECT_GT(agent->RemainingDistance(), 16.0f);
    // Speed 3 makes 24 units in 8 seconds, enough for the path of about 17 less the stopping
    // distance of 0.5.
    rt.RunSeconds(8.0f);
    EXPECT_NEAR(agent->RemainingDistance(), 0.5f, 1e-3f);
    EXPECT_LT(Flat(agent->transform().Position(), {0, 0, 5}), 0.5f + 1e-3f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "box 1 has a size that is not positive"));

    // A copy dropped a little above the ground stands on the mesh from its first frame.
    GameObject& copy =
        world.Instantiate(agent->gameObject(), {-3, 0.5f, -5}, glm::quat(1, 0, 0, 0));
    auto* second = copy.GetComponent<NavMeshAgent>();
    EXPECT_EQ(second->speed, 3.0f);
    EXPECT_FALSE(second->HasPath()) << "a copy takes the fields, not the path";
    rt.Step();
    EXPECT_NEAR(copy.transform().Position().y, 0.0f, 0.15f);
    EXPECT_NEAR(copy.transform().Position().x, -3.0f, 1e-3f);
}

}  // namespace
}  // namespace mirewind::engine
