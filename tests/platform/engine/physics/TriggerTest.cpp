#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/Rigidbody.h"

namespace mirewind::engine {
namespace {

using test::Journal;
using Strings = std::vector<std::string>;

// Journals every trigger enter as "Receiver<-Other", and runs `onEnter` after.
class TestTriggerProbe : public Component {
    MW_REFLECTED(TestTriggerProbe, Component)
  public:
    std::function<void(TestTriggerProbe&, Collider&)> onEnter;

    void OnTriggerEntered(Collider& other) override {
        Journal().push_back(gameObject().Name() + "<-" + other.gameObject().Name());
        if (onEnter)
            onEnter(*this, other);
    }
};

MW_REGISTER(TestTriggerProbe) {}

class TriggerTest : public test::PhysicsTest {
  protected:
    // A trigger box at the origin and a solid ball far away, each with a probe.
    TriggerTest() {
        zone = &Box("Zone", {0, 0, 0}, glm::vec3(2.0f));
        zone->isTrigger = true;
        zoneProbe = &zone->gameObject().AddComponent<TestTriggerProbe>();
        ball = &Ball("Ball", {10, 0, 0});
        ballProbe = &ball->gameObject().AddComponent<TestTriggerProbe>();
    }
    void MoveBall(float x) { ball->transform().SetPosition({x, 0, 0}); }

    BoxCollider* zone = nullptr;
    SphereCollider* ball = nullptr;
    TestTriggerProbe* zoneProbe = nullptr;
    TestTriggerProbe* ballProbe = nullptr;
};

TEST_F(TriggerTest, EnteringReachesBothSidesOncePerOverlap) {
    rt.Run(2);
    EXPECT_TRUE(Journal().empty());

    MoveBall(1.2f);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball", "Ball<-Zone"}));
    MoveBall(0.0f);
    rt.Run(3);
    EXPECT_EQ(Journal().size(), 2u) << "staying inside is no new entry";

    MoveBall(10.0f);
    rt.Step();
    MoveBall(-1.2f);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball", "Ball<-Zone", "Zone<-Ball", "Ball<-Zone"}));
}

TEST_F(TriggerTest, EveryActiveComponentOfTheObjectHearsItButDisabledOnesDoNot) {
    auto& second = zone->gameObject().AddComponent<TestTriggerProbe>();
    auto& off = zone->gameObject().AddComponent<TestTriggerProbe>();
    off.SetEnabled(false);
    int heardBySecond = 0;
    second.onEnter = [&](TestTriggerProbe&, Collider& other) {
        EXPECT_EQ(&other, ball);
        ++heardBySecond;
    };
    MoveBall(0.0f);
    rt.Step();
    EXPECT_EQ(heardBySecond, 1);
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball", "Zone<-Ball", "Ball<-Zone"}));
}

TEST_F(TriggerTest, ASmallGapEndsTheOverlap) {
    MoveBall(1.45f);
    rt.Step();
    EXPECT_EQ(Journal().size(), 2u) << "a graze is an entry";
    MoveBall(1.6f);
    rt.Step();
    MoveBall(1.45f);
    rt.Step();
    EXPECT_EQ(Journal().size(), 4u);
}

TEST_F(TriggerTest, ColliderThatComesBackWhileOverlappingEntersAgain) {
    MoveBall(0.0f);
    rt.Step();
    ball->SetEnabled(false);
    ball->SetEnabled(true);
    rt.Step();
    zone->gameObject().SetActive(false);
    rt.Step();
    zone->gameObject().SetActive(true);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball", "Ball<-Zone", "Zone<-Ball", "Ball<-Zone",
                                  "Zone<-Ball", "Ball<-Zone"}));
}

TEST_F(TriggerTest, PartsOfOneObjectOrOneBodyDoNotSetEachOtherOff) {
    GameObject& zombie = Object("Zombie", {20, 0, 0});
    zombie.AddComponent<Rigidbody>().useGravity = false;
    zombie.AddComponent<TestTriggerProbe>();
    zombie.AddComponent<SphereCollider>().isTrigger = true;
    zombie.AddComponent<BoxCollider>();
    Box("Head", {20, 0.5f, 0}, glm::vec3(0.5f), &zombie)
        .gameObject()
        .AddComponent<TestTriggerProbe>();
    rt.Run(2);
    EXPECT_TRUE(Journal().empty());

    MoveBall(20.0f);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zombie<-Ball", "Ball<-Zombie"}));
}

TEST_F(TriggerTest, TwoTriggersEnterEachOtherOnce) {
    ball->isTrigger = true;
    MoveBall(0.5f);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball", "Ball<-Zone"}));
}

TEST_F(TriggerTest, DestroyingEitherSideDuringTheEventIsSafe) {
    // The zone's handler destroys the ball at once: the ball hears nothing of a zone entry
    // it no longer takes part in, and nothing dangles.
    zoneProbe->onEnter = [&](TestTriggerProbe&, Collider& other) {
        world.DestroyImmediate(other.gameObject());
    };
    MoveBall(0.0f);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball"}));
    EXPECT_EQ(world.Find("Ball"), nullptr);
    rt.Run(2);

    // A second visitor destroys the zone itself, and a third only asks for its end of frame.
    zoneProbe->onEnter = nullptr;
    auto& guest = Ball("Guest", {10, 0, 0});
    guest.gameObject().AddComponent<TestTriggerProbe>().onEnter =
        [&](TestTriggerProbe&, Collider& other) { world.DestroyImmediate(other.gameObject()); };
    auto& late = Ball("Late", {-10, 0, 0});
    late.gameObject().AddComponent<TestTriggerProbe>().onEnter =
        [&](TestTriggerProbe& self, Collider&) { world.Destroy(self.gameObject()); };
    Journal().clear();
    guest.transform().SetPosition({0.5f, 0, 0});
    late.transform().SetPosition({-0.5f, 0, 0});
    rt.Step();
    EXPECT_EQ(world.Find("Zone"), nullptr);
    EXPECT_EQ(Journal(), (Strings{"Zone<-Guest", "Guest<-Zone"}))
        << "the zone went before Late's entry was told";
    rt.Run(2);
    EXPECT_EQ(physics.ColliderCount(), 2u);
}

// Pairs that change in the same step as another side leaves, comes back or stops being a
// trigger: each case is a list of steps, what is done before each and the entries it brings,
// in order (a second ball, "Other", joins after the zone and the ball).
class TriggerPairChangeTest : public TriggerTest, public ::testing::WithParamInterface<int> {
  protected:
    struct Step {
        std::function<void()> before;
        Strings entries;
    };
    TriggerPairChangeTest() {
        other = &Ball("Other", {-10, 0, 0});
        other->gameObject().AddComponent<TestTriggerProbe>();
    }
    void MoveOther(float x) { other->transform().SetPosition({x, 0, 0}); }
    std::vector<Step> Steps(int which);

    SphereCollider* other = nullptr;
};

constexpr const char* kTriggerPairChangeCases[] = {
    "BallDisabledAsAnotherEntersThenBack",
    "TriggerThatStopsBeingOneLeavesThePairToTheOther",
    "BallDestroyedAtTheEndOfItsEntryFrameBesideOneThatStays",
    "ZoneReplacedAtItsPlaceInOneFrame",
    "TriggerSideSwappedInOneStep",
};

std::vector<TriggerPairChangeTest::Step> TriggerPairChangeTest::Steps(int which) {
    switch (which) {
        case 0:
            return {{[&] { MoveBall(0.0f); }, {"Zone<-Ball", "Ball<-Zone"}},
                    {[&] {
                         MoveOther(0.3f);
                         ball->SetEnabled(false);
                     },
                     {"Zone<-Other", "Other<-Zone"}},
                    {[&] { ball->SetEnabled(true); }, {"Zone<-Ball", "Ball<-Zone"}},
                    {[] {}, {}}};
        case 1:
            // Both are triggers: while the zone is not one, the ball still finds their pair,
            // so the zone's coming back is no new entry; the other ball's is.
            return {{[&] {
                         ball->isTrigger = true;
                         MoveBall(0.0f);
                     },
                     {"Zone<-Ball", "Ball<-Zone"}},
                    {[&] { zone->isTrigger = false; }, {}},
                    {[&] {
                         zone->isTrigger = true;
                         MoveOther(-1.2f);
                     },
                     {"Zone<-Other", "Other<-Zone"}},
                    {[] {}, {}}};
        case 2:
            return {{[&] {
                         MoveBall(0.0f);
                         MoveOther(-1.2f);
                         world.Destroy(ball->gameObject());
                     },
                     {"Zone<-Ball", "Ball<-Zone", "Zone<-Other", "Other<-Zone"}},
                    {[] {}, {}},
                    {[&] { MoveOther(-1.3f); }, {}}};
        case 4:
            // The zone stops being a trigger in the step the ball becomes one: the pair goes on.
            return {{[&] { MoveBall(0.0f); }, {"Zone<-Ball", "Ball<-Zone"}},
                    {[&] {
                         zone->isTrigger = false;
                         ball->isTrigger = true;
                     },
                     {}},
                    {[&] { MoveBall(0.1f); }, {}}};
        default:
            return {{[&] { MoveBall(0.0f); }, {"Zone<-Ball", "Ball<-Zone"}},
                    {[&] {
                         world.DestroyImmediate(zone->gameObject());
                         auto& again = Box("Zone", {0, 0, 0}, glm::vec3(2.0f));
                         again.isTrigger = true;
                         again.gameObject().AddComponent<TestTriggerProbe>();
                     },
                     {"Zone<-Ball", "Ball<-Zone"}},
                    {[] {}, {}}};
    }
}

TEST_P(TriggerPairChangeTest, EachNewPairEntersOnce) {
    int step = 0;
    for (const Step& s : Steps(GetParam())) {
        SCOPED_TRACE("step " + std::to_string(step++));
        Journal().clear();
        s.before();
        rt.Step();
        EXPECT_EQ(Journal(), s.entries);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TriggerPairChangeTest,
                         ::testing::Range(0, static_cast<int>(std::size(kTriggerPairChangeCases))),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(kTriggerPairChangeCases[param.param]);
                         });

TEST_F(TriggerTest, ObjectDestroyedAtTheEndOfTheFrameStillHearsItsOwnEntry) {
    ballProbe->onEnter = [&](TestTriggerProbe& self, Collider&) {
        world.Destroy(self.gameObject());
    };
    zoneProbe->onEnter = [&](TestTriggerProbe& self, Collider&) {
        world.Destroy(self.gameObject());
    };
    MoveBall(0.0f);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball", "Ball<-Zone"}));
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

}  // namespace
}  // namespace mirewind::engine
