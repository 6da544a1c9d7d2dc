/*
 * Loads a small classroom with a player and an apparition, steps it frame by frame and checks when
 * the apparition shows, hides or catches the player. Changes are observed from outside: a new play
 * on the audio source marks one, and the position tells shown from hidden. Tests with exact
 * timelines queue their random waits before opening the scene, because the first show already
 * happens during loading. A catch is read from the static journal, which the scene's action list
 * writes to. Times are in frames of an eighth of a second, so 2 s is 16 frames.
 */
#include "encounters/Blinker.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "encounters/ApparitionRecord.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/audio/AudioSource.h"

namespace mirewind::test {
namespace {

using Lines = std::vector<std::string>;

constexpr glm::vec3 kHome{3.0f, 1.0f, 4.0f};
constexpr glm::vec3 kAway{0.0f, 100.0f, 0.0f};
// More than 8 units from kHome, so the default player is never near enough to be caught there.
constexpr glm::vec3 kPlayerFar{10.0f, 0.0f, 0.0f};

std::string VecText(const glm::vec3& v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
}

// An apparition in a classroom, with the player somewhere in the room.
struct Apparition {
    bool health = true;
    bool list = true;
    bool autoStart = false;
    // The two intervals are bounds, not waits: the other end of each range is 2 s. So 2.0 leaves
    // one possible shown wait, while 1.0 gives hidden waits from 1 to 2 s.
    float visible = 2.0f;
    float invisible = 1.0f;
    glm::vec3 playerAt = kPlayerFar;
};

std::string ClassroomScene(const Apparition& a) {
    std::string blinker =
        R"({"type": "Blinker", "audioSource": "Apparition", "visible_interval": )" +
        std::to_string(a.visible) + R"(, "invisible_interval": )" + std::to_string(a.invisible) +
        R"(, "autoStart": )" + (a.autoStart ? "true" : "false");
    if (a.list)
        blinker += R"(, "TriggerActionList": "ApparitionReached")";
    // The Blinker's closing brace comes only here, so that the optional list field can still go
    // inside it. With playOnAwake off, the source adds no play of its own to the whisper count.
    blinker += R"(}, {"type": "AudioSource", "clip": "Whisper", "playOnAwake": false})";
    if (a.health)
        blinker += R"(, {"type": "EnemyHealth", "startingHealth": 100})";
    return R"({"objects": [
        {"name": "Player", "tag": "Player", "position": )" +
           VecText(a.playerAt) + R"(, "components": [{"type": "Player"}]},
        {"name": "Apparition", "position": )" +
           VecText(kHome) + R"(, "components": [)" + blinker + "]}]}";
}

// One change as the apparition made it: the frame, and whether it was shown.
struct Change {
    int frame;
    bool shown;
    bool operator==(const Change&) const = default;
};

// Lets gtest print a failed timeline as readable entries, such as {16, hidden}.
std::ostream& operator<<(std::ostream& out, const Change& c) {
    return out << "{" << c.frame << ", " << (c.shown ? "shown" : "hidden") << "}";
}

class BlinkerTest : public engine::test::EngineTest {
  protected:
    BlinkerTest() {
        // The journal is static and outlives the fixture, so it is cleared both before and after a
        // test.
        ApparitionRecord::Journal().clear();
        content.Assets("Sounds", R"([{"type": "AudioClip", "name": "Whisper", "length": 0.5}])");
        content.Assets("Lists", R"([{"type": "ActionListAsset", "name": "ApparitionReached",
            "parameters": [{"label": "apparition", "parameterType": "GameObject"}],
            "actions": [{"type": "ApparitionRecord"}]}])");
    }
    ~BlinkerTest() override { ApparitionRecord::Journal().clear(); }

    // Restarts the frame count but leaves the journal and the queued waits alone; a test that
    // opens several scenes resets those itself where they matter.
    void Open(const Apparition& apparition) {
        frame_ = 0;
        content.Scene("Classroom", ClassroomScene(apparition));
        ASSERT_TRUE(rt.Scenes().LoadNow("Classroom"));
        ASSERT_NE(world.Find("Apparition"), nullptr);
    }

    // Looked up afresh on each call, since a test may load the scene again and a kept reference
    // would belong to the earlier one.
    engine::GameObject& Ghost() const { return *world.Find("Apparition"); }
    glm::vec3 GhostAt() const { return Ghost().transform().Position(); }
    bool AtHome() const { return glm::distance(GhostAt(), kHome) < 1e-4f; }
    bool Away() const { return glm::distance(GhostAt(), kAway) < 1e-4f; }
    size_t Whispers() const { return Ghost().GetComponent<engine::AudioSource>()->Plays().size(); }
    void PlacePlayer(const glm::vec3& at) { world.Find("Player")->transform().SetPosition(at); }

    // Steps `frames` frames and answers every change among them, by the frame since loading.
    std::vector<Change> Watch(int frames) {
        std::vector<Change> changes;
        for (int i = 0; i < frames; ++i) {
            // The whisper marks a change because position cannot: without EnemyHealth the hide
            // step moves nothing. The show during loading comes before any call and so is not
            // listed.
            const size_t before = Whispers();
            rt.Step();
            ++frame_;
            if (Whispers() > before)
                changes.push_back({frame_, !Away()});
        }
        return changes;
    }

    // Runs on across Watch calls: after Watch(16), a change in the 12th frame of the next call is
    // reported as frame 28.
    int frame_ = 0;
};

TEST_F(BlinkerTest, ItShowsAtOnceThenChangesAfterEachDrawnWait) {
    // Queued values are used as the waits, in order, shown and hidden alternately. The sixth ends
    // at 9.75 s, frame 78, and the next shown wait of 2 s would end at 94, past the 80 watched.
    for (float wait : {2.0f, 1.5f, 2.0f, 1.0f, 2.0f, 1.25f})
        rt.GetRandom().QueueFloat(wait);
    Open(Apparition{});
    // The first show happens as the apparition is enabled, before any frame.
    EXPECT_TRUE(AtHome());
    EXPECT_EQ(Whispers(), 1u);
    EXPECT_EQ(Watch(80), (std::vector<Change>{{16, false},   // 2 s after 0
                                              {28, true},    // 1.5 s after 2
                                              {44, false},   // 2 s after 3.5
                                              {52, true},    // 1 s after 5.5
                                              {68, false},   // 2 s after 6.5
                                              {78, true}}))  // 1.25 s after 8.5
        << "hidden means at the far position, shown means back at home";
    EXPECT_TRUE(AtHome());
}

TEST_F(BlinkerTest, WaitsLieBetweenTwoSecondsAndTheBoundInEitherOrder) {
    struct Case {
        const char* name;
        float visible, invisible;
        int shownMin, shownMax, hiddenMin, hiddenMax;
    };
    // Limits are seconds times 8: a visible bound of 3 s allows 16 to 24 frames, an invisible
    // bound of 1.5 s allows 12 to 16.
    const Case cases[] = {
        {"defaults: 2 s shown, 1 to 2 s hidden", 2.0f, 1.0f, 16, 16, 8, 16},
        {"bounds above 2 s", 3.0f, 2.5f, 16, 24, 16, 20},
        {"both bounds below 2 s", 1.0f, 1.5f, 8, 16, 12, 16},
    };
    // A fixed seed repeats the same waits on every run; the cases draw on from one sequence.
    rt.GetRandom().Seed(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Apparition apparition;
        apparition.visible = c.visible;
        apparition.invisible = c.invisible;
        Open(apparition);
        std::vector<int> shown, hidden;
        int last = 0;
        // Starts as shown at frame 0 because of the show during loading. A change closes the
        // stretch before it: a hide at 16 adds 16 to shown, then a show at 28 adds 12 to hidden.
        bool lastShown = true;
        for (const Change& change : Watch(1600)) {
            (lastShown ? shown : hidden).push_back(change.frame - last);
            last = change.frame;
            lastShown = change.shown;
        }
        // Even the longest pair, 24 + 20 frames, fits 36 times into 1600. The check also keeps the
        // iterators below from being dereferenced on empty lists.
        ASSERT_GT(shown.size(), 20u);
        ASSERT_GT(hidden.size(), 20u);
        const auto [shortestShown, longestShown] = std::minmax_element(shown.begin(), shown.end());
        const auto [shortestHidden, longestHidden] =
            std::minmax_element(hidden.begin(), hidden.end());
        EXPECT_GE(*shortestShown, c.shownMin);
        EXPECT_LE(*longestShown, c.shownMax);
        EXPECT_GE(*shortestHidden, c.hiddenMin);
        EXPECT_LE(*longestHidden, c.hiddenMax);
        // Shown waits are left out, as the first case fixes them at 16 frames.
        EXPECT_LT(*shortestHidden, *longestHidden) << "the hidden waits should vary";
    }
}

TEST_F(BlinkerTest, WithoutEnemyHealthItIsNeverHiddenButStillReturnsHomeAndWhispers) {
    for (float wait : {2.0f, 1.5f, 2.0f})
        rt.GetRandom().QueueFloat(wait);
    Apparition apparition;
    apparition.health = false;
    Open(apparition);
    EXPECT_EQ(Watch(16).size(), 1u);
    EXPECT_TRUE(AtHome()) << "the hide step leaves it where it is";
    // A spot that is neither home nor far away, so being home afterwards proves that the show step
    // moved it.
    Ghost().transform().SetPosition({7.0f, 7.0f, 7.0f});
    EXPECT_EQ(Watch(12).size(), 1u);
    EXPECT_TRUE(AtHome()) << "the show step brings it home";
    // One at loading, one at the hide step and one at the show step.
    EXPECT_EQ(Whispers(), 3u);
}

TEST_F(BlinkerTest, KilledWhileShownItIsNotHiddenAtTheNextChange) {
    for (float wait : {2.0f, 1.5f})
        rt.GetRandom().QueueFloat(wait);
    Open(Apparition{});
    Watch(8);
    // Sent at 1 s, halfway through the first shown wait, and equal to the starting health, so it
    // kills.
    ASSERT_TRUE(Ghost().SendMessage("ApplyDamage", 100));
    const std::vector<Change> changes = Watch(8);
    EXPECT_EQ(changes.size(), 1u) << "it still whispers at the change";
    // Home is about 99 units from kAway, so 50 tells them apart clearly. Only x and z are then
    // compared with home, leaving the height open.
    EXPECT_GT(glm::distance(GhostAt(), kAway), 50.0f);
    EXPECT_NEAR(GhostAt().x, kHome.x, 1e-4f);
    EXPECT_NEAR(GhostAt().z, kHome.z, 1e-4f);
}

TEST_F(BlinkerTest, APlayerAtHomeIsCaughtAtAShowNotWhileItHides) {
    // Were the flicker to go on after the catch at frame 28, the third wait would bring a hide at
    // 44, well within the 120 frames watched later.
    for (float wait : {2.0f, 1.5f, 2.0f})
        rt.GetRandom().QueueFloat(wait);
    Open(Apparition{});
    Watch(8);
    // The apparition is at home too at this moment, yet nothing is journalled: the distance is
    // checked at a show, not during the wait.
    PlacePlayer(kHome);
    EXPECT_EQ(Watch(8), (std::vector<Change>{{16, false}}));
    EXPECT_EQ(ApparitionRecord::Journal(), Lines{}) << "hidden far away, it is not at the player";
    EXPECT_EQ(Watch(12), (std::vector<Change>{{28, true}}));
    EXPECT_EQ(ApparitionRecord::Journal(), Lines{"reached:Apparition"});
    // Caught, it blinks no more and stays shown at home.
    EXPECT_EQ(Watch(120), std::vector<Change>{});
    EXPECT_TRUE(AtHome());
    EXPECT_EQ(ApparitionRecord::Journal(), Lines{"reached:Apparition"});
}

TEST_F(BlinkerTest, OnlyAPlayerWithinHalfAUnitIsCaught) {
    struct Case {
        const char* name;
        glm::vec3 offset;
        bool list;
        Lines journal;
        size_t changesAfter;
    };
    // The limit is strict: exactly 0.5 is not caught. An uncaught apparition changes every 8
    // frames, hence 5 times in 40.
    const Case cases[] = {
        {"on the spot", {0, 0, 0}, true, {"reached:Apparition"}, 0},
        {"0.49 away", {0, 0.49f, 0}, true, {"reached:Apparition"}, 0},
        {"0.5 away", {0, 0.5f, 0}, true, {}, 5},
        {"on the spot, but no list", {0, 0, 0}, false, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApparitionRecord::Journal().clear();
        // A caught case leaves waits unused, which would otherwise be drawn by the next one.
        rt.GetRandom().ClearQueued();
        for (int i = 0; i < 8; ++i)
            rt.GetRandom().QueueFloat(1.0f);
        Apparition apparition;
        apparition.list = c.list;
        apparition.playerAt = kHome + c.offset;
        Open(apparition);
        EXPECT_EQ(ApparitionRecord::Journal(), c.journal) << "checked at the first show";
        EXPECT_EQ(Watch(40).size(), c.changesAfter);
    }
}

TEST_F(BlinkerTest, AutoStartAddsNoSecondFlicker) {
    std::vector<std::vector<Change>> timelines;
    for (bool autoStart : {false, true}) {
        rt.GetRandom().ClearQueued();
        for (float wait : {2.0f, 1.5f, 2.0f, 1.0f, 2.0f})
            rt.GetRandom().QueueFloat(wait);
        Apparition apparition;
        apparition.autoStart = autoStart;
        Open(apparition);
        timelines.push_back(Watch(60));
        // The show at loading plus changes at 16, 28, 44 and 52; a second flicker would add
        // whispers and use up the queue sooner.
        EXPECT_EQ(Whispers(), 5u) << "autoStart " << autoStart;
    }
    EXPECT_EQ(timelines[0], timelines[1]);
}

TEST_F(BlinkerTest, EnablingAgainShowsItAtHomeAtOnce) {
    for (float wait : {2.0f, 2.0f, 1.5f})
        rt.GetRandom().QueueFloat(wait);
    Open(Apparition{});
    auto* blinker = Ghost().GetComponent<Blinker>();
    Watch(8);
    blinker->SetEnabled(false);
    // The wait begun at loading would have ended at frame 16, inside this stretch.
    EXPECT_EQ(Watch(40), std::vector<Change>{}) << "disabled, it holds still";
    blinker->SetEnabled(true);
    EXPECT_TRUE(AtHome()) << "shown again, not hidden by a flag left over";
    EXPECT_EQ(Whispers(), 2u);
    // Enabling at frame 48 starts a new 2 s wait, so the hide comes at 48 + 16 = 64; nothing of
    // the old wait carries over.
    EXPECT_EQ(Watch(16), (std::vector<Change>{{64, false}}));
}

}  // namespace
}  // namespace mirewind::test
