/*
 * Checks a ghost that waits, turns and jumps towards the player with a groan, and that runs an
 * action list when the player enters its trigger. A test describes its corridor as a Haunt,
 * HauntScene turns that into scene text, and Open loads it. The tests then steer the waits by
 * queueing random draws and tell time in frames, taking a new play on the ghost's audio source as
 * the sign that a wait has ended. The journal the action list writes to is shared by the tests, so
 * the fixture empties it before and after each one.
 */
#include "encounters/TeleporterKumiro.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <set>
#include <string>
#include <vector>

#include "encounters/ApparitionRecord.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/audio/AudioSource.h"

namespace mirewind::test {
namespace {

using Lines = std::vector<std::string>;

// Away from the origin, so a ghost that jumped towards the origin instead of the player would end
// up in the wrong place.
constexpr glm::vec3 kPlayerAt{1.0f, 0.0f, 2.0f};

// Writes a vector as a JSON array with six decimals. The default ghost stands at (1, 0, 2) + (0,
// 0, -12), which gives [1.000000, 0.000000, -10.000000].
std::string Vec(const glm::vec3& v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
}

// A ghost placed relative to the player, as a haunted corridor wires it.
struct Haunt {
    // Added to the player's position. The default puts the player straight along the ghost's
    // unturned forward, +z.
    glm::vec3 offset{0.0f, 0.0f, -12.0f};
    float teleportDistance = 5.0f;
    float appearTime = 2.0f;
    // How far ahead of the ghost's object its body floats; 0 puts the body on the object.
    float bodyAhead = 0.0f;
    // False only leaves out the reference to the body; the child object "Body" is in the scene
    // either way.
    bool body = true;
    // False only leaves out the reference to the audio source; the component stays on the ghost,
    // so Groans() can still count and finds zero.
    bool sound = true;
    bool player = true;
    // Adds colliders to the ghost and the player, and a third object without the player's tag.
    bool triggers = false;
};

// Assembles the scene by joining text, so the order of the pieces matters: the ghost component
// stays open while optional fields are added, and is closed just before the audio source begins.
std::string HauntScene(const Haunt& h) {
    std::string ghost = R"({"type": "TeleporterKumiro", "teleportDistance": )" +
                        std::to_string(h.teleportDistance) + R"(, "appearTime": )" +
                        std::to_string(h.appearTime) + R"(, "TriggerActionList": "GhostReached")";
    if (h.body)
        ghost += h.bodyAhead > 0.0f ? R"(, "ghost": "Ghost/Body")" : R"(, "ghost": "Ghost")";
    if (h.sound)
        ghost += R"(, "audioSource": "Ghost")";
    ghost += R"(}, {"type": "AudioSource", "clip": "Groan", "playOnAwake": false})";
    if (h.triggers)
        ghost += R"(, {"type": "SphereCollider", "isTrigger": true, "radius": 1.0})";
    std::string objects = R"({"name": "Ghost", "position": )" + Vec(kPlayerAt + h.offset) +
                          R"(, "components": [)" + ghost + R"(], "children": [
        {"name": "Body", "position": [0, 0, )" +
                          std::to_string(h.bodyAhead) + R"(]}]})";
    if (h.player) {
        objects += R"(, {"name": "Player", "tag": "Player", "position": )" + Vec(kPlayerAt) +
                   R"(, "components": [{"type": "Player"})" +
                   (h.triggers ? R"(, {"type": "SphereCollider", "radius": 0.5})" : "") + "]}";
    }
    if (h.triggers) {
        // Same collider as the player but no tag, parked far outside the ghost's trigger of radius
        // 1 until a test moves it.
        objects += R"(, {"name": "Cat", "position": [40, 0, 40],
            "components": [{"type": "SphereCollider", "radius": 0.5}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

class TeleporterKumiroTest : public engine::test::EngineTest {
  protected:
    TeleporterKumiroTest() {
        ApparitionRecord::Journal().clear();
        content.Assets("Sounds", R"([{"type": "AudioClip", "name": "Groan", "length": 0.5}])");
        // Left without useParameters on purpose: the ghost hands itself over all the same.
        content.Assets("Lists", R"([{"type": "ActionListAsset", "name": "GhostReached",
            "parameters": [{"label": "ghost", "parameterType": "GameObject"}],
            "actions": [{"type": "ApparitionRecord"}]}])");
    }
    ~TeleporterKumiroTest() override { ApparitionRecord::Journal().clear(); }

    // Returns void because ASSERT needs that. It may be called again within a test to start over
    // with another corridor, as the table of jumps does.
    void Open(const Haunt& haunt) {
        content.Scene("Corridor", HauntScene(haunt));
        ASSERT_TRUE(rt.Scenes().LoadNow("Corridor"));
        ASSERT_NE(world.Find("Ghost"), nullptr);
    }

    // Looked up afresh at each call, so it stays right after Open has loaded another corridor.
    engine::GameObject& Ghost() const { return *world.Find("Ghost"); }
    glm::vec3 GhostAt() const { return Ghost().transform().Position(); }
    size_t Groans() const { return Ghost().GetComponent<engine::AudioSource>()->Plays().size(); }

    // The extra wait the ghost draws each frame, for the next `frames` frames.
    void QueueExtraWaits(float extra, int frames) {
        // One value is used up per frame, not per jump, so a wait of 17 frames needs 17 of them.
        for (int i = 0; i < frames; ++i)
            rt.GetRandom().QueueFloat(extra);
    }
    // Steps until the ghost groans again; answers how many frames that took, or -1.
    int FramesToNextJump(int maxFrames = 64) {
        // Compares with the count at the start, so earlier groans do not matter. The answer
        // includes the frame of the groan itself: 1 means the very next step. The default limit of
        // 64 frames is 8 s, well past the longest default wait of 24 frames.
        const size_t before = Groans();
        for (int frame = 1; frame <= maxFrames; ++frame) {
            rt.Step();
            if (Groans() > before)
                return frame;
        }
        return -1;
    }
};

void ExpectKumiroAt(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(TeleporterKumiroTest, AJumpGoesStraightAtThePlayerAndNeverPastIt) {
    struct Case {
        const char* name;
        glm::vec3 offset;
        float teleportDistance;
        float bodyAhead;
        // Expected length of the first jump: the reach or the distance left for the body,
        // whichever is shorter. From (0, 4, -3) the player is 5 away, so a reach of 10 is cut to
        // 5. With the body 1 ahead and the object 6 away, the body has 5 to go.
        float jump;
    };
    const Case cases[] = {
        {"3 away, reach 5: onto the player", {0, 0, -3}, 5.0f, 0.0f, 3.0f},
        {"exactly the reach away", {0, 0, 5}, 5.0f, 0.0f, 5.0f},
        {"further than the reach", {-8, 0, 0}, 5.0f, 0.0f, 5.0f},
        {"a short reach", {0, 0, -8}, 2.5f, 0.0f, 2.5f},
        {"diagonal", {6, 0, 8}, 4.0f, 0.0f, 4.0f},
        {"above and behind: it tilts down onto the player", {0, 4, -3}, 10.0f, 0.0f, 5.0f},
        {"the body leads by 1: the object stops 1 short", {0, 0, -6}, 10.0f, 1.0f, 5.0f},
        {"already on the player", {0, 0, 0}, 5.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Haunt haunt;
        haunt.offset = c.offset;
        haunt.teleportDistance = c.teleportDistance;
        haunt.bodyAhead = c.bodyAhead;
        Open(haunt);
        const glm::vec3 start = GhostAt();
        // No draws are queued here, so the frame of the jump varies; the check only needs the jump
        // to come.
        ASSERT_GT(FramesToNextJump(), 0);
        // Normalizing a zero vector divides by zero, so the case that starts on the player takes a
        // zero direction instead. For the diagonal, (6, 0, 8) is 10 long, so a jump of 4 moves the
        // ghost by (-2.4, 0, -3.2).
        const glm::vec3 towards =
            c.jump > 0.0f ? glm::normalize(kPlayerAt - start) : glm::vec3(0.0f);
        ExpectKumiroAt(GhostAt(), start + towards * c.jump);
    }
}

// The wait after a jump is appearTime plus the extra drawn that frame; on frames of 1/8 s the
// jump lands on the first frame past it.
struct Pace {
    float extra;
    int framesBetweenJumps;
};

class GhostClosingIn : public TeleporterKumiroTest, public ::testing::WithParamInterface<Pace> {};

TEST_P(GhostClosingIn, FromTwelveUnitsItTakesJumpsOfFiveFiveAndTwo) {
    Open(Haunt{});
    // Enough for all four waits at one draw a frame: 17 frames a jump takes 68 draws. If they ran
    // out, the later waits would no longer be fixed.
    QueueExtraWaits(GetParam().extra, 4 * GetParam().framesBetweenJumps);
    std::vector<float> jumps;
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 before = GhostAt();
        // The first jump is held to the same count, so the ghost also waits in full after the
        // scene opens.
        EXPECT_EQ(FramesToNextJump(), GetParam().framesBetweenJumps) << "jump " << i;
        jumps.push_back(glm::distance(before, GhostAt()));
    }
    ASSERT_EQ(jumps.size(), 4u);
    // The distance left goes 12, 7, 2, 0, and each jump takes at most 5 of it.
    EXPECT_NEAR(jumps[0], 5.0f, 1e-4f);
    EXPECT_NEAR(jumps[1], 5.0f, 1e-4f);
    EXPECT_NEAR(jumps[2], 2.0f, 1e-4f);
    // On the player it keeps groaning in place.
    EXPECT_NEAR(jumps[3], 0.0f, 1e-4f);
    ExpectKumiroAt(GhostAt(), kPlayerAt);
}

INSTANTIATE_TEST_SUITE_P(Paces, GhostClosingIn,
                         ::testing::Values(Pace{0.01f, 17},  // past 2.01 s: 2.125 s
                                           Pace{0.5f, 21},   // past 2.5 s: 2.625 s
                                           Pace{0.9f, 24}),  // past 2.9 s: 3.0 s
                         [](const auto& row) {
                             // Test names have to be unique and made of letters, digits or
                             // underscores, so the whole frame count is used rather than the
                             // fractional wait.
                             return "Frames" + std::to_string(row.param.framesBetweenJumps);
                         });

TEST_F(TeleporterKumiroTest, EachFrameDrawsItsOwnChance) {
    Open(Haunt{});
    // Long waits through 2.25 s keep it still; the short one drawn at 2.375 s lets it go.
    QueueExtraWaits(0.9f, 18);
    // Traced: 18 draws of 0.9 ask for more than 2.9 s while at most 2.25 s have passed. The 19th
    // frame is at 2.375 s and asks for only 2.01 s, so the ghost goes. A single draw kept for the
    // whole wait would give 24 frames instead.
    QueueExtraWaits(0.01f, 1);
    QueueExtraWaits(0.9f, 40);
    EXPECT_EQ(FramesToNextJump(), 19);
    EXPECT_EQ(FramesToNextJump(), 24);
}

TEST_F(TeleporterKumiroTest, UnforcedWaitsStayBetweenTheShortestAndTheLongest) {
    // A fixed seed makes the unforced draws the same on every run.
    rt.GetRandom().Seed(7);
    Haunt haunt;
    // Without a body the ghost groans but stays put, so many waits can be timed with nothing else
    // changing.
    haunt.body = false;
    Open(haunt);
    // The first wait is left out of the range check; counting then starts right after a groan.
    ASSERT_GT(FramesToNextJump(), 0);
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        const int frames = FramesToNextJump();
        // 2.01 s at the soonest is the 17th frame; 2.9 s at the latest ends on the 24th.
        EXPECT_GE(frames, 17);
        EXPECT_LE(frames, 24);
        seen.insert(frames);
    }
    // Frames 17 to 24 allow eight different lengths, and at least three of them have to turn up.
    EXPECT_GT(seen.size(), 2u) << "the waits should vary";
}

struct MissingPiece {
    const char* name;
    bool body, sound, player;
    // Groans expected in 40 frames. With waits of 17 frames they fall on frames 17 and 34, and a
    // third would come only on frame 51.
    size_t groans;
    bool turns;
};

class GhostMissingAPiece : public TeleporterKumiroTest,
                           public ::testing::WithParamInterface<MissingPiece> {};

TEST_P(GhostMissingAPiece, LeavesTheRestOfTheJumpUndone) {
    const MissingPiece& c = GetParam();
    Haunt haunt;
    // To the side, so that turning shows: facing the player is (-1, 0, 0), while an unturned ghost
    // looks along (0, 0, 1).
    haunt.offset = {8.0f, 0.0f, 0.0f};
    haunt.body = c.body;
    haunt.sound = c.sound;
    haunt.player = c.player;
    Open(haunt);
    const glm::vec3 start = GhostAt();
    // Two intervals of 2.125 s.
    QueueExtraWaits(0.01f, 40);
    rt.Run(40);
    EXPECT_EQ(Groans(), c.groans);
    // In none of the three cases does the ghost move, whether or not it turns.
    ExpectKumiroAt(GhostAt(), start);
    ExpectKumiroAt(Ghost().transform().Forward(),
                   c.turns ? glm::vec3(-1, 0, 0) : glm::vec3(0, 0, 1));
    size_t warnings = 0;
    for (const auto& line : log.Lines())
        if (line.text.find("has no audio source") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, c.sound ? 0u : 1u) << "warned once, not at every interval";
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, GhostMissingAPiece,
    ::testing::Values(MissingPiece{"NoBodyGroansAndTurns", false, true, true, 2, true},
                      MissingPiece{"NoAudioSourceDoesNothing", true, false, true, 0, false},
                      MissingPiece{"NoPlayerOnlyGroans", true, true, false, 2, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TeleporterKumiroTest, EveryEntryOfThePlayerRunsTheListWithTheGhost) {
    Haunt haunt;
    // Keeps the ghost from jumping: the whole test runs eight frames, or one second.
    haunt.appearTime = 1000.0f;
    haunt.triggers = true;
    Open(haunt);
    engine::GameObject& player = *world.Find("Player");
    engine::GameObject& cat = *world.Find("Cat");
    rt.Step();
    EXPECT_EQ(ApparitionRecord::Journal(), Lines{});

    cat.transform().SetPosition(GhostAt());
    rt.Step();
    EXPECT_EQ(ApparitionRecord::Journal(), Lines{}) << "only the target tag sets it off";

    // One entry is a move to 0.5 from the ghost, inside the combined radii of 1.5, two frames
    // there, and a frame back at the start, 12 away. The second frame inside must add nothing, so
    // two visits leave exactly two lines.
    for (int entry = 0; entry < 2; ++entry) {
        player.transform().SetPosition(GhostAt() + glm::vec3(0.5f, 0.0f, 0.0f));
        rt.Step();
        rt.Step();
        player.transform().SetPosition(kPlayerAt);
        rt.Step();
    }
    EXPECT_EQ(ApparitionRecord::Journal(), (Lines{"reached:Ghost", "reached:Ghost"}));
}

}  // namespace
}  // namespace mirewind::test
