/*
 * Drives an animation player by clip name and checks where each clip's time stands after a known
 * number of frames. The player sits on an object in the fixture's world, so rt.Run is what moves
 * its clips, while Play, Rewind and SetSpeed act between frames. Each frame is exactly 1/8 s,
 * which lets a test name the frame on which a clip ends or wraps.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/AnimationPlayer.h"

namespace mirewind::engine {
namespace {

using test::kFrame;

AnimationClipState Clip(std::string name, float length, bool loop = false) {
    AnimationClipState clip;
    clip.name = std::move(name);
    clip.length = length;
    clip.loop = loop;
    return clip;
}

// A gun's player: a one-second fire clip, a half-second draw and a looping two-second idle.
class AnimationPlayerTest : public test::EngineTest {
  protected:
    AnimationPlayerTest() {
        player.clips = {Clip("Fire", 1.0f), Clip("Draw", 0.5f), Clip("Idle", 2.0f, true)};
    }

    // The base fixture is built first, so `world` is ready here; the constructor body then fills
    // in the clips.
    AnimationPlayer& player = world.CreateObject("Gun").AddComponent<AnimationPlayer>();
};

TEST_F(AnimationPlayerTest, PlayStopsAndRewindsTheOthers) {
    ASSERT_TRUE(player.Play("Idle"));
    rt.Run(4);
    EXPECT_FLOAT_EQ(player.Time("Idle"), 4 * kFrame);

    ASSERT_TRUE(player.Play("Fire"));
    EXPECT_TRUE(player.IsPlaying("Fire"));
    EXPECT_FALSE(player.IsPlaying("Idle"));
    EXPECT_EQ(player.Time("Idle"), 0.0f);
    EXPECT_EQ(player.LastPlayed(), "Fire");
}

TEST_F(AnimationPlayerTest, PlayingAPlayingClipGoesOnAndCountsOnce) {
    player.Play("Fire");
    rt.Run(2);
    player.Play("Fire");
    EXPECT_FLOAT_EQ(player.Time("Fire"), 2 * kFrame);
    EXPECT_EQ(player.PlayCount("Fire"), 1);
}

TEST_F(AnimationPlayerTest, RewindGoesBackToTheStartAndKeepsPlaying) {
    player.Play("Fire");
    rt.Run(3);
    player.Rewind("Fire");
    EXPECT_EQ(player.Time("Fire"), 0.0f);
    EXPECT_TRUE(player.IsPlaying("Fire"));
    rt.Run(1);
    EXPECT_FLOAT_EQ(player.Time("Fire"), kFrame);
}

TEST_F(AnimationPlayerTest, ClipTimeMovesBySpeed) {
    struct Case {
        const char* clip;
        float speed;
        int frames;
        float time;
        bool playing;
    };
    // Expected time is frames * 1/8 s * speed, then held at the end or wrapped: two frames at 2x
    // give 0.5.
    const Case cases[] = {
        {"Fire", 2.0f, 2, 0.5f, true},   {"Fire", 0.5f, 4, 0.25f, true},
        {"Fire", 2.0f, 4, 1.0f, false},   // a one-shot clip stops at its end
        {"Fire", 1.0f, 12, 1.0f, false},  // and keeps its last time
        {"Idle", 1.0f, 20, 0.5f, true},   // 2.5 s into a 2 s loop wraps to 0.5
        {"Idle", 4.0f, 6, 1.0f, true},    // 3 s at 4x around a loop twice: 1 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at speed " + std::to_string(c.speed) + " for " +
                     std::to_string(c.frames) + " frames");
        // The first row leaves Fire playing at 0.5, and Play on a playing clip goes on from there.
        // Stopping first makes each row count from 0.
        player.Stop();
        player.SetSpeed(c.clip, c.speed);
        player.Play(c.clip);
        rt.Run(c.frames);
        EXPECT_FLOAT_EQ(player.Time(c.clip), c.time);
        EXPECT_EQ(player.IsPlaying(c.clip), c.playing);
        EXPECT_EQ(player.Speed(c.clip), c.speed);
    }
}

TEST_F(AnimationPlayerTest, AFinishedClipPlaysAgainFromTheStart) {
    player.Play("Draw");
    rt.Run(6);
    // Draw lasts four frames, so six run past its end. It must have stopped, or the next Play
    // would neither rewind nor count.
    ASSERT_FALSE(player.IsPlaying("Draw"));
    player.Play("Draw");
    EXPECT_EQ(player.Time("Draw"), 0.0f);
    EXPECT_EQ(player.PlayCount("Draw"), 2);
}

TEST_F(AnimationPlayerTest, AnUnknownNameWarnsOnceAndChangesNothing) {
    player.Play("Idle");
    EXPECT_FALSE(player.Play("Reload"));
    player.Rewind("Reload");
    player.SetSpeed("Reload", 3.0f);
    // Three calls missed on the same name, yet one warning is logged.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no clip named \"Reload\""));
    EXPECT_TRUE(player.IsPlaying("Idle")) << "a miss stopped the clip that was playing";
    EXPECT_EQ(player.Length("Reload"), 0.0f);
    EXPECT_EQ(player.Length("Fire"), 1.0f);

    player.Play("Holster");
    // Exactly two also shows that asking for the length of an unknown clip logs nothing.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u) << "each unknown name warns once of its own";
}

}  // namespace
}  // namespace mirewind::engine
