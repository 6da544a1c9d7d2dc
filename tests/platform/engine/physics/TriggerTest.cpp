#include <gtest/gtest.h>

#include <cmath>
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
        // The line is written before the hook runs, so it stands even if the hook destroys an
        // object. Nothing here touches the probe after the hook returns.
        Journal().push_back(gameObject().Name() + "<-" + other.gameObject().Name());
        if (onEnter)
            onEnter(*this, other);
    }
};

MW_REGISTER(TestTriggerProbe) {}

// Journals an entry as TestTriggerProbe does, but only of colliders on objects tagged
// `heardTag`: TestTaggedTriggerProbe says so to the registry, TestSilentTagProbe does not, so
// physics follows every overlap of the latter.
class TestTaggedTriggerProbe : public Component {
    MW_REFLECTED(TestTaggedTriggerProbe, Component)
  public:
    std::string heardTag = "Player";

    void OnTriggerEntered(Collider& other) override {
        if (other.gameObject().CompareTag(heardTag))
            Journal().push_back(gameObject().Name() + "<-" + other.gameObject().Name());
    }
};

MW_REGISTER(TestTaggedTriggerProbe) {
    type.Field("heardTag", &TestTaggedTriggerProbe::heardTag)
        .TriggerTag(&TestTaggedTriggerProbe::heardTag);
}

class TestSilentTagProbe : public TestTaggedTriggerProbe {
    MW_REFLECTED(TestSilentTagProbe, TestTaggedTriggerProbe)
  public:
    void OnTriggerEntered(Collider& other) override {
        TestTaggedTriggerProbe::OnTriggerEntered(other);
    }
};

MW_REGISTER(TestSilentTagProbe) {}

class TriggerTest : public test::PhysicsTest {
  protected:
    // A trigger box at the origin and a solid ball far away, each with a probe.
    TriggerTest() {
        zone = &Box("Zone", {0, 0, 0}, glm::vec3(2.0f));
        zone->SetTrigger(true);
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
    // The ball had a whole step outside, so coming back from the other side counts as a fresh
    // overlap.
    MoveBall(-1.2f);
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Zone<-Ball", "Ball<-Zone", "Zone<-Ball", "Ball<-Zone"}));
}

TEST_F(TriggerTest, EveryActiveComponentOfTheObjectHearsItButDisabledOnesDoNot) {
    auto& second = zone->gameObject().AddComponent<TestTriggerProbe>();
    // The zone now has three probes, one of them switched off. The journal gets two zone lines,
    // while the ball still hears of the zone just once.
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
    // The zone's face is at x 1, so the ball's surface has to reach 0.45 to touch it from here.
    // From 1.6 it would have to reach 0.6 and falls short, which ends the overlap.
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
    // No step runs between these two calls, yet switching the collider off and on must forget the
    // old overlap. The zone's object is later taken out for a whole step, so three entries of two
    // lines each are expected.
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
    zombie.AddComponent<SphereCollider>().SetTrigger(true);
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
    ball->SetTrigger(true);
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
    // From here on `ball` and `ballProbe` point to destroyed objects and must not be used.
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
    // The first half left a line in the journal, so it is emptied before the next visitors move
    // in.
    Journal().clear();
    guest.transform().SetPosition({0.5f, 0, 0});
    late.transform().SetPosition({-0.5f, 0, 0});
    rt.Step();
    EXPECT_EQ(world.Find("Zone"), nullptr);
    EXPECT_EQ(Journal(), (Strings{"Zone<-Guest", "Guest<-Zone"}))
        << "the zone went before Late's entry was told";
    rt.Run(2);
    // Guest and Late are what remains, with one collider each.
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
                         ball->SetTrigger(true);
                         MoveBall(0.0f);
                     },
                     {"Zone<-Ball", "Ball<-Zone"}},
                    {[&] { zone->SetTrigger(false); }, {}},
                    {[&] {
                         zone->SetTrigger(true);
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
                         zone->SetTrigger(false);
                         ball->SetTrigger(true);
                     },
                     {}},
                    {[&] { MoveBall(0.1f); }, {}}};
        default:
            return {{[&] { MoveBall(0.0f); }, {"Zone<-Ball", "Ball<-Zone"}},
                    {[&] {
                         world.DestroyImmediate(zone->gameObject());
                         auto& again = Box("Zone", {0, 0, 0}, glm::vec3(2.0f));
                         again.SetTrigger(true);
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
    // Destroy, unlike DestroyImmediate, leaves the object in place until the frame ends. The zone
    // asks for its own end first, and the ball must still be told of it. Both colliders are gone
    // once the step returns.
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

// A crowd of triggers whose hooks hear the player alone, stacked on one spot, as zombies that
// spawn on top of each other are, beside a crate nobody listens to.
class HeardTriggerTest : public test::PhysicsTest {
  protected:
    HeardTriggerTest() {
        for (const char* name : {"ZombieA", "ZombieB", "ZombieC"}) {
            SphereCollider& trigger = Ball(name, {0, 0, 0}, 1.0f);
            trigger.SetTrigger(true);
            trigger.gameObject().SetTag("EnemyZombie");
            trigger.gameObject().AddComponent<TestTaggedTriggerProbe>();
        }
        Box("Crate", {0.5f, 0, 0});
    }

    // The journal's entries heard by `receiver`.
    static Strings HeardBy(const std::string& receiver) {
        Strings out;
        for (const std::string& entry : Journal())
            if (entry.starts_with(receiver + "<-"))
                out.push_back(entry);
        return out;
    }
};

TEST_F(HeardTriggerTest, OverlapsThatNoHookHearsAreNotFollowed) {
    rt.Run(3);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(physics.FollowedOverlaps(), 0u) << "zombies among zombies and a crate";

    SphereCollider& player = Ball("Player", {0.3f, 0, 0}, 0.4f);
    player.gameObject().SetTag("Player");
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"ZombieA<-Player", "ZombieB<-Player", "ZombieC<-Player"}));
    EXPECT_EQ(physics.FollowedOverlaps(), 3u);
    rt.Run(3);
    EXPECT_EQ(Journal().size(), 3u) << "staying inside is no new entry";
    player.transform().SetPosition({5, 0, 0});
    rt.Step();
    player.transform().SetPosition({-0.3f, 0, 0});
    rt.Step();
    EXPECT_EQ(Journal().size(), 6u) << "coming back is";
}

TEST_F(HeardTriggerTest, HooksWithoutATagAndHooksNamingTheCrowdsTagStillHear) {
    // Neither is a trigger, so only the crowd's side can find these overlaps.
    Ball("Listener", {-0.5f, 0, 0}).gameObject().AddComponent<TestTriggerProbe>();
    SphereCollider& watcher = Ball("Watcher", {0, 0.5f, 0});
    watcher.gameObject().AddComponent<TestTaggedTriggerProbe>().heardTag = "EnemyZombie";
    rt.Step();
    EXPECT_EQ(HeardBy("Listener"),
              (Strings{"Listener<-ZombieA", "Listener<-ZombieB", "Listener<-ZombieC"}));
    EXPECT_EQ(HeardBy("Watcher"),
              (Strings{"Watcher<-ZombieA", "Watcher<-ZombieB", "Watcher<-ZombieC"}));
    EXPECT_EQ(Journal().size(), 6u);
    EXPECT_EQ(physics.FollowedOverlaps(), 6u);
}

// An overlap that comes to be heard while it already touches began before anyone listened, as
// with a pair followed all along: it is not told; one that begins afterwards is.
TEST_F(HeardTriggerTest, AnOverlapThatComesToBeHeardWhileTouchingIsNoEntry) {
    GameObject& stranger = Ball("Stranger", {0, -0.5f, 0}).gameObject();
    rt.Step();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a listener joins the crate",
         [&] { world.Find("Crate")->AddComponent<TestTriggerProbe>(); }},
        {"the stranger takes the tag the crowd hears", [&] { stranger.SetTag("Player"); }},
        {"a zombie comes to hear the crate's tag",
         [&] {
             world.Find("Crate")->SetTag("Crate");
             world.Find("ZombieA")->GetComponent<TestTaggedTriggerProbe>()->heardTag = "Crate";
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        rt.Run(2);
        EXPECT_TRUE(Journal().empty());
    }
    stranger.transform().SetPosition({0, -9, 0});
    world.Find("Crate")->transform().SetPosition({9, 0, 0});
    rt.Step();
    stranger.transform().SetPosition({0, -0.5f, 0});
    world.Find("Crate")->transform().SetPosition({0.5f, 0, 0});
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"ZombieA<-Crate", "Crate<-ZombieA", "Crate<-ZombieB",
                                  "ZombieB<-Stranger", "Crate<-ZombieC", "ZombieC<-Stranger"}));
}

// A moving crowd past the grid's threshold, some of it coming and going, played twice side by
// side, far apart: crowd "A" with hooks that name their tag, crowd "B" with the same hooks
// unnamed, whose overlaps are all followed. Every hook hears the same entries in the same order.
class HeardTriggerCrowdTest : public test::PhysicsTest {
  protected:
    struct Crowd {
        std::vector<Collider*> zombies;
        std::vector<GameObject*> players;
        float x = 0;
    };
    Crowd Make(const std::string& prefix, float x, bool named) {
        Crowd crowd;
        crowd.x = x;
        for (int i = 0; i < 60; ++i) {
            SphereCollider& z = Ball(prefix + "Z" + std::to_string(i), {x, 0, 0}, 0.6f);
            z.SetTrigger(true);
            z.gameObject().SetTag("EnemyZombie");
            if (named)
                z.gameObject().AddComponent<TestTaggedTriggerProbe>();
            else
                z.gameObject().AddComponent<TestSilentTagProbe>();
            crowd.zombies.push_back(&z);
        }
        // Three players, and a listener that hears every collider.
        for (int i = 0; i < 4; ++i) {
            GameObject& p = Ball(prefix + "P" + std::to_string(i), {x, 0, 0}, 0.4f).gameObject();
            if (i < 3)
                p.SetTag("Player");
            p.AddComponent<TestTriggerProbe>();
            crowd.players.push_back(&p);
        }
        Box(prefix + "Crate", {x, 0, 0}).SetTrigger(true);
        return crowd;
    }
    static void Move(Crowd& crowd, int step) {
        const auto at = static_cast<float>(step);
        for (size_t i = 0; i < crowd.zombies.size(); ++i) {
            const float t = 0.05f * at + static_cast<float>(i);
            crowd.zombies[i]->transform().SetPosition(
                {crowd.x + 4.0f * std::sin(t * 0.7f), 0.0f, 4.0f * std::cos(t * 1.3f)});
            if ((i + static_cast<size_t>(step)) % 37 == 0)
                crowd.zombies[i]->SetEnabled(!crowd.zombies[i]->Enabled());
        }
        for (size_t i = 0; i < crowd.players.size(); ++i)
            crowd.players[i]->transform().SetPosition(
                {crowd.x + 3.0f * std::cos(0.03f * at * static_cast<float>(i + 1)), 0.0f, 0.0f});
    }
    // The journal's entries of one crowd, its prefix taken off.
    static Strings Of(const std::string& prefix) {
        Strings out;
        for (std::string entry : Journal()) {
            if (!entry.starts_with(prefix))
                continue;
            for (size_t at; (at = entry.find(prefix)) != std::string::npos;)
                entry.erase(at, prefix.size());
            out.push_back(entry);
        }
        return out;
    }
};

TEST_F(HeardTriggerCrowdTest, NamingTheTagChangesNoEntry) {
    Crowd named = Make("A.", -100.0f, true);
    Crowd followed = Make("B.", 100.0f, false);
    for (int step = 0; step < 120; ++step) {
        Move(named, step);
        Move(followed, step);
        rt.Step();
    }
    const Strings expected = Of("B.");
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(Of("A."), expected);
    EXPECT_LT(physics.FollowedOverlaps(), 1000u);
}

}  // namespace
}  // namespace mirewind::engine
