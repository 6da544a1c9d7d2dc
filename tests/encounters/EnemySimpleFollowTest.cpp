/*
 * Exercises a zombie's pursuit in a small running stage: whom it chases, how fast its agent and
 * its walk animation go, and what it starts when the player steps into its trigger. The fixture
 * registers assets, a template and a scene, then loads the stage; tests queue random draws, spawn
 * zombies, step frames and read the Animator, the NavMeshAgent, the log and a recording action.
 * Draws must be queued before the frame that takes them, and a value left in the queue shows that
 * nothing drew too often. The recorded runs are static, so the fixture empties them for each test.
 */
#include "encounters/EnemySimpleFollow.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/animation/Animator.h"
#include "platform/framework/Action.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/StateHandler.h"

namespace mirewind {

// A step that notes each run of its list and the parameters the run was given.
class FollowTriggerProbe : public framework::Action {
    MW_REFLECTED(FollowTriggerProbe, framework::Action)
  public:
    static std::vector<std::vector<framework::ActionParameter>>& Runs() {
        static std::vector<std::vector<framework::ActionParameter>> runs;
        return runs;
    }
    // Recording happens here because this is the call that receives the parameters. A run without
    // parameters still adds an entry, an empty one, so the number of entries is the number of
    // runs.
    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override {
        Runs().push_back(parameters);
    }
    float Run() override { return 0.0f; }
};

MW_REGISTER(FollowTriggerProbe) {}

namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::test::kFrame;

// Queued last, after the draws a test expects to be taken. It lies far outside the paces used
// here, which run from 0.8 to 2.2, so a draw too many shows up both as a missing queue entry and
// as an absurd speed.
constexpr float kSentinel = 77.0f;

// A zombie from the stage's template: the zombie rig, an agent, a trigger around it and the
// pursuit of the player, with a bite cutscene of its own that plays in the background.
constexpr const char* kZombie = R"({"name": "Zombie", "active": false, "components": [
    {"type": "Animator", "runtimeAnimatorController": "Zombi Animation Controller"},
    {"type": "NavMeshAgent", "angularSpeed": -1},
    {"type": "SphereCollider", "isTrigger": true, "radius": 1},
    {"type": "EnemySimpleFollow", "targetTag": "Player", "TriggerCutscene": "Bite",
     "TriggerActionList": "Grab"}],
    "children": [{"name": "Bite", "components": [{"type": "Cutscene",
        "actionListType": "RunInBackground", "actions": [{"type": "FollowTriggerProbe"}]}]}]})";

// A 40 by 40 floor; the player stands 8 ahead of where zombies appear, a decoy off to the side.
constexpr const char* kScene = R"({"objects": [
    {"name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "NavMeshGeometry", "boxes": [{"size": [40, 1, 40]}]}]},
    {"name": "Player", "tag": "Player", "position": [0, 0, 8],
     "components": [{"type": "BoxCollider"}]},
    {"name": "Decoy", "tag": "Decoy", "position": [8, 0, 0],
     "components": [{"type": "BoxCollider"}]},
    {"name": "Scare", "components": [{"type": "Cutscene",
        "actions": [{"type": "ActionWait", "seconds": 1.0}]}]}]})";

class EnemySimpleFollowTest : public engine::test::EngineTest {
  protected:
    EnemySimpleFollowTest() {
        FollowTriggerProbe::Runs().clear();
        // The controller's name has to match the one the zombie template asks for. Speed starts at
        // -1, below any pace used here, so a test can tell that the behaviour has not written it
        // yet.
        content.Assets("Rigs", R"([{"type": "AnimatorController",
            "name": "Zombi Animation Controller",
            "parameters": [{"name": "Speed", "type": "Float", "defaultFloat": -1}]}])");
        // Grab declares a parameter with the integer 5 and no object, so a test can see both parts
        // of it replaced. Shove differs in declaring no parameters at all.
        content.Assets("Lists", R"([{"type": "ActionListAsset", "name": "Grab",
            "actionListType": "RunInBackground",
            "parameters": [{"label": "zombie", "parameterType": "GameObject", "intValue": 5}],
            "actions": [{"type": "FollowTriggerProbe"}]},
            {"type": "ActionListAsset", "name": "Shove", "actionListType": "RunInBackground",
            "actions": [{"type": "FollowTriggerProbe"}]}])");
        content.Template("Zombie", kZombie);
        content.Scene("MainStage", kScene);
        // A constructor cannot use ASSERT_TRUE, which returns from the function on failure, so a
        // failed load is reported here and the constructor runs on.
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        rt.Step();
        // The framework is up before the zombies come.
        rt.Service<framework::StateHandler>();
    }

    // A zombie placed the way a spawner places one: copied from the template, its pace set
    // before its first frame.
    EnemySimpleFollow& Spawn(const glm::vec3& at, float walkAnimSpeed = 2.0f,
                             const char* targetTag = "Player") {
        GameObject& zombie = world.Instantiate(*rt.Loader().Template("Zombie"), at, {1, 0, 0, 0});
        auto* follow = zombie.GetComponent<EnemySimpleFollow>();
        // The template is inactive, so the copy does nothing until SetActive. Setting the pace and
        // the tag in between means its first search and first draw already use them; set after a
        // frame, they would come too late for that draw.
        follow->walkAnimSpeed = walkAnimSpeed;
        follow->targetTag = targetTag;
        zombie.SetActive(true);
        return *follow;
    }
    static float Speed(const EnemySimpleFollow& zombie) {
        return zombie.GetComponent<engine::Animator>()->GetFloat("Speed");
    }
    static engine::NavMeshAgent& Agent(const EnemySimpleFollow& zombie) {
        return *zombie.GetComponent<engine::NavMeshAgent>();
    }
    // Distance on the ground: the mesh holds agents a little above the floor.
    static float Flat(const glm::vec3& a, const glm::vec3& b) {
        return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
    }
    static glm::vec3 At(const EnemySimpleFollow& zombie) { return zombie.transform().Position(); }
    GameObject& Player() const { return *world.Find("Player"); }
    // Puts `who` at `where` and runs the frame whose physics step notices it.
    void Walk(GameObject& who, const glm::vec3& where) {
        who.transform().SetPosition(where);
        rt.Step();
    }
    size_t DrawsLeft() { return rt.GetRandom().QueuedCount(); }
};

TEST_F(EnemySimpleFollowTest, CrawlsAfterThePlayerWithTheWalkPaceDrawnOncePerTarget) {
    rt.GetRandom().QueueFloat(1.9f);
    rt.GetRandom().QueueFloat(kSentinel);
    EnemySimpleFollow& zombie = Spawn({0, 0, 0});
    rt.Step();
    EXPECT_FLOAT_EQ(Speed(zombie), 1.9f);
    EXPECT_FLOAT_EQ(zombie.RandomSpeed(), 1.9f);
    EXPECT_EQ(Agent(zombie).speed, EnemySimpleFollow::kAgentSpeed);
    ASSERT_NE(zombie.Target(), nullptr);
    EXPECT_EQ(&zombie.Target()->gameObject(), &Player());

    const glm::vec3 start = At(zombie);
    rt.Run(16);
    // Sixteen frames of 0.125 s at 0.1 cover 0.2. Moving at the animation's 1.9 would cover 3.8,
    // far outside the tolerance.
    EXPECT_NEAR(glm::distance(start, At(zombie)), 0.1f * 16 * kFrame, 0.02f)
        << "the agent crawls at 0.1 whatever the animation shows";
    EXPECT_GT(At(zombie).z, start.z);

    Player().transform().SetPosition({6, 0, 8});
    rt.Step();
    EXPECT_LT(Flat(Agent(zombie).Destination(), glm::vec3(6, 0, 8)), 0.1f)
        << "the destination follows the player every frame";
    EXPECT_FLOAT_EQ(Speed(zombie), 1.9f);
    EXPECT_EQ(DrawsLeft(), 1u) << "no new draw while the target lives";
}

// One centre and the range its draws must stay in. The margin is a flat 0.2 to each side, not a
// fifth of the centre: 1.7 gives 1.5 to 1.9, where a proportional margin would give 1.36 to 2.04.
struct PaceCase {
    const char* name;
    float walkAnimSpeed;
    float low;
    float high;
};

class EnemySimpleFollowPace : public EnemySimpleFollowTest,
                              public ::testing::WithParamInterface<PaceCase> {};

// The centres a spawner hands out: its follow speed, or one time in ten 0.7 more.
TEST_P(EnemySimpleFollowPace, TheWalkPaceLiesWithinAFifthOfItsCentreBothEndsIncluded) {
    const PaceCase& c = GetParam();
    EnemySimpleFollow& zombie = Spawn({0, 0, 0}, c.walkAnimSpeed);
    rt.Step();
    float low = zombie.RandomSpeed();
    float high = low;
    EXPECT_GE(low, c.low - 1e-5f) << "the first draw is centred on the spawner's value";
    EXPECT_LE(high, c.high + 1e-5f);
    // Each call draws again. The two end bands of 0.02 are each a twentieth of the 0.4 range, so
    // with even draws the chance that 400 of them all miss one band is about one in a billion.
    for (int i = 0; i < 400; ++i) {
        zombie.ReTaerget();
        low = std::min(low, zombie.RandomSpeed());
        high = std::max(high, zombie.RandomSpeed());
    }
    EXPECT_GE(low, c.low - 1e-5f);
    EXPECT_LE(high, c.high + 1e-5f);
    EXPECT_LT(low, c.low + 0.02f) << "draws reach down to the low end";
    EXPECT_GT(high, c.high - 0.02f) << "draws reach up to the high end";
}

INSTANTIATE_TEST_SUITE_P(Pace, EnemySimpleFollowPace,
                         ::testing::Values(PaceCase{"ComponentDefault", 2.0f, 1.8f, 2.2f},
                                           PaceCase{"FollowSpeedOne", 1.0f, 0.8f, 1.2f},
                                           PaceCase{"FollowSpeedOneHurried", 1.7f, 1.5f, 1.9f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EnemySimpleFollowTest, ACutsceneFreezesEveryZombieAndTheyGoOnAtTheirOwnPace) {
    // Draws are taken in spawn order: 1.9 goes to the first zombie and 2.1 to the second.
    // Different paces show later that each gets its own back.
    rt.GetRandom().QueueFloat(1.9f);
    rt.GetRandom().QueueFloat(2.1f);
    rt.GetRandom().QueueFloat(kSentinel);
    EnemySimpleFollow& first = Spawn({0, 0, 0});
    EnemySimpleFollow& second = Spawn({3, 0, 0});
    rt.Run(2);

    // Scare waits 1.0 s, which is eight frames. The step below and the six in the loop make seven,
    // so the cutscene is still on at every check, and the three frames after the loop take it past
    // its end.
    world.Find("Scare")->GetComponent<framework::Cutscene>()->Interact();
    rt.Step();
    const glm::vec3 firstAt = At(first);
    const glm::vec3 secondAt = At(second);
    for (int frame = 0; frame < 6; ++frame) {
        ASSERT_TRUE(rt.Service<framework::StateHandler>().IsInCutscene());
        for (EnemySimpleFollow* zombie : {&first, &second}) {
            EXPECT_EQ(Speed(*zombie), 0.0f);
            EXPECT_EQ(Agent(*zombie).speed, 0.0f);
        }
        rt.Step();
    }
    EXPECT_LT(glm::distance(firstAt, At(first)), 1e-5f);
    EXPECT_LT(glm::distance(secondAt, At(second)), 1e-5f);

    rt.Run(3);
    ASSERT_FALSE(rt.Service<framework::StateHandler>().IsInCutscene());
    EXPECT_FLOAT_EQ(Speed(first), 1.9f);
    EXPECT_FLOAT_EQ(Speed(second), 2.1f);
    EXPECT_EQ(Agent(first).speed, EnemySimpleFollow::kAgentSpeed);
    rt.Run(4);
    EXPECT_GT(glm::distance(firstAt, At(first)), 0.03f);
    // The sentinel is untouched: each zombie went back to the pace it had drawn before the
    // cutscene.
    EXPECT_EQ(DrawsLeft(), 1u);
}

TEST_F(EnemySimpleFollowTest, WithNoTargetItStaysAndKeepsLookingUntilOneTurnsUp) {
    rt.GetRandom().QueueFloat(1.9f);
    EnemySimpleFollow& zombie = Spawn({0, 0, 0}, 2.0f, "Survivor");
    rt.Run(4);
    EXPECT_EQ(zombie.Target(), nullptr);
    EXPECT_FALSE(Agent(zombie).HasPath());
    EXPECT_EQ(Speed(zombie), -1.0f) << "the walk animation is left alone";
    EXPECT_LT(Flat(At(zombie), glm::vec3(0, 0, 0)), 1e-4f);
    EXPECT_EQ(DrawsLeft(), 1u) << "nothing is drawn without a target";

    GameObject& survivor = world.CreateObject("Survivor");
    survivor.SetTag("Survivor");
    survivor.transform().SetPosition({-6, 0, 0});
    rt.Step();
    ASSERT_NE(zombie.Target(), nullptr);
    EXPECT_FLOAT_EQ(Speed(zombie), 1.9f);
    EXPECT_LT(Flat(Agent(zombie).Destination(), glm::vec3(-6, 0, 0)), 0.1f);

    // A destroyed target is looked for again, and the new one gets a pace of its own.
    rt.GetRandom().QueueFloat(2.15f);
    world.Destroy(survivor);
    // This frame passes with no target at all, so the old object is gone before one with the same
    // tag appears. The 2.15 stays queued until the new one is found.
    rt.Step();
    GameObject& next = world.CreateObject("Survivor");
    next.SetTag("Survivor");
    next.transform().SetPosition({0, 0, -6});
    rt.Step();
    ASSERT_NE(zombie.Target(), nullptr);
    EXPECT_EQ(&zombie.Target()->gameObject(), &next);
    EXPECT_FLOAT_EQ(Speed(zombie), 2.15f);
}

TEST_F(EnemySimpleFollowTest, RetargetingTurnsAZombieBackOntoThePlayerWithAFreshPace) {
    rt.GetRandom().QueueFloat(1.85f);
    rt.GetRandom().QueueFloat(2.05f);
    EnemySimpleFollow& zombie = Spawn({0, 0, 0}, 2.0f, "Decoy");
    rt.Step();
    ASSERT_EQ(&zombie.Target()->gameObject(), world.Find("Decoy"));
    EXPECT_FLOAT_EQ(Speed(zombie), 1.85f);

    // The message is looked up by this string, so the spelling must match the method's name.
    ASSERT_TRUE(zombie.gameObject().SendMessage("ReTaerget"));
    EXPECT_EQ(zombie.targetTag, "Player");
    EXPECT_EQ(&zombie.Target()->gameObject(), &Player());
    rt.Step();
    EXPECT_FLOAT_EQ(Speed(zombie), 2.05f);
    EXPECT_LT(Flat(Agent(zombie).Destination(), glm::vec3(0, 0, 8)), 0.1f);
}

TEST_F(EnemySimpleFollowTest, RetargetingWithoutAPlayerWarnsAndTheSearchGoesOn) {
    EnemySimpleFollow& zombie = Spawn({0, 0, 0}, 2.0f, "Decoy");
    rt.Step();
    Player().SetTag("Untagged");
    zombie.ReTaerget();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no object tagged \"Player\""));
    EXPECT_EQ(zombie.Target(), nullptr);
    // The decoy is still there and still tagged, so finding the player afterwards shows that the
    // failed call had already switched the tag to search for.
    rt.Step();
    Player().SetTag("Player");
    rt.Step();
    ASSERT_NE(zombie.Target(), nullptr);
    EXPECT_EQ(&zombie.Target()->gameObject(), &Player());
}

// Every time the player steps into the trigger the bite runs again; others set nothing off.
TEST_F(EnemySimpleFollowTest, ThePlayerEnteringTheTriggerRunsTheCutsceneEachTime) {
    EnemySimpleFollow& zombie = Spawn({0, 0, 0});
    rt.Step();
    // Half a unit from the zombie is well inside the trigger radius of 1, yet nothing runs, as the
    // decoy is not the player.
    Walk(*world.Find("Decoy"), {0, 0, 0.5f});
    EXPECT_TRUE(FollowTriggerProbe::Runs().empty());
    Walk(*world.Find("Decoy"), {8, 0, 0});

    for (int entry = 1; entry <= 2; ++entry) {
        // The zombie crawls on between entries, so the spot is worked out anew. At 1.2 the
        // player's centre is outside the radius of 1; the box collider around it is what reaches
        // in.
        Walk(Player(), At(zombie) + glm::vec3(0, 0, 1.2f));
        // A further frame with the player still inside must not start a second run.
        rt.Step();
        EXPECT_EQ(FollowTriggerProbe::Runs().size(), static_cast<size_t>(entry));
        Walk(Player(), {0, 0, 8});
    }
    for (const auto& run : FollowTriggerProbe::Runs())
        EXPECT_TRUE(run.empty()) << "the bite runs without parameters";
    EXPECT_FALSE(zombie.TriggerActionList->useParameters)
        << "the cutscene wins over the action list";
}

TEST_F(EnemySimpleFollowTest, WithoutACutsceneTheListRunsWithTheZombieAsItsFirstParameter) {
    EnemySimpleFollow& zombie = Spawn({0, 0, 0});
    zombie.TriggerCutscene.Reset();
    rt.Step();
    Walk(Player(), At(zombie) + glm::vec3(0, 0, 1.2f));
    ASSERT_EQ(FollowTriggerProbe::Runs().size(), 1u);
    const auto& parameters = FollowTriggerProbe::Runs().front();
    ASSERT_EQ(parameters.size(), 1u) << "the list now uses its parameters";
    EXPECT_EQ(parameters.front().gameObject.Get(), &zombie.gameObject());
    // Grab declares 5, so 0 shows that the whole value was replaced, not just its object.
    EXPECT_EQ(parameters.front().intValue, 0);
    EXPECT_TRUE(zombie.TriggerActionList->useParameters);
}

// A list that declares no parameter for the zombie is still run, and the log says why it
// gets no zombie.
TEST_F(EnemySimpleFollowTest, AListWithoutParametersRunsWithoutTheZombieAndAWarning) {
    EnemySimpleFollow& zombie = Spawn({0, 0, 0});
    zombie.TriggerCutscene.Reset();
    zombie.TriggerActionList = rt.Assets().Find<framework::ActionListAsset>("Shove");
    ASSERT_NE(zombie.TriggerActionList, nullptr);
    rt.Step();
    Walk(Player(), At(zombie) + glm::vec3(0, 0, 1.2f));
    // The probe's entry proves the list ran, and its being empty proves that no parameter was
    // passed.
    ASSERT_EQ(FollowTriggerProbe::Runs().size(), 1u);
    EXPECT_TRUE(FollowTriggerProbe::Runs().front().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "declares no parameter for the zombie"));
}

}  // namespace
}  // namespace mirewind
