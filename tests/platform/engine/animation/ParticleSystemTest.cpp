/*
 * Checks a particle effect's playback state against game time: when it starts, when it ends by
 * itself and how its starts are counted. The fixture builds an effect on a new object, then the
 * tests move the run forward in steps of an eighth of a second and read the state back. Play and
 * Stop are also sent as messages by name, which must act like direct calls.
 */
#include <gtest/gtest.h>

#include "../EngineFixture.h"
#include "platform/engine/animation/ParticleSystem.h"

namespace mirewind::engine {
namespace {

class ParticleSystemTest : public test::EngineTest {
  protected:
    ParticleSystem& Effect(float duration, bool loop, bool playOnAwake) {
        GameObject& o = world.CreateObject("Blood");
        // The object is inactive while the component is added and filled in, so the activation at
        // the end sees the chosen playOnAwake and not its default.
        o.SetActive(false);
        auto& effect = o.AddComponent<ParticleSystem>();
        effect.duration = duration;
        effect.loop = loop;
        effect.playOnAwake = playOnAwake;
        o.SetActive(true);
        return effect;
    }
};

TEST_F(ParticleSystemTest, StopsItselfAfterItsDurationUnlessItLoops) {
    ParticleSystem& once = Effect(1.0f, false, false);
    ParticleSystem& looping = Effect(1.0f, true, false);
    once.Play();
    looping.Play();
    rt.Run(7);
    EXPECT_TRUE(once.IsPlaying());
    EXPECT_FLOAT_EQ(once.PlaybackTime(), 0.875f);
    rt.Step();
    EXPECT_FALSE(once.IsPlaying()) << "one second of game time has passed";
    // Both effects have run 8 steps by now; 16 more make 24, or 3.0 seconds, which is three whole
    // loops and leaves the position at 0.
    rt.Run(16);
    EXPECT_TRUE(looping.IsPlaying());
    EXPECT_FLOAT_EQ(looping.PlaybackTime(), 0.0f);
    rt.Run(2);
    EXPECT_FLOAT_EQ(looping.PlaybackTime(), 0.25f);

    looping.gameObject().SendMessage("Stop");
    EXPECT_FALSE(looping.IsPlaying());
}

TEST_F(ParticleSystemTest, PlayStartsOverAndEveryStartIsCounted) {
    ParticleSystem& effect = Effect(1.0f, false, false);
    effect.Play();
    rt.Run(6);
    effect.gameObject().SendMessage("Play");
    EXPECT_EQ(effect.PlaybackTime(), 0.0f);
    // 13 steps have passed since the first start but only 7, or 0.875 seconds, since the second.
    rt.Run(7);
    EXPECT_TRUE(effect.IsPlaying()) << "the second start runs its own full second";
    EXPECT_EQ(effect.PlayCount(), 2);
}

TEST_F(ParticleSystemTest, PlaysOnAwakeStopsWhenDisabledAndCannotPlayInactive) {
    ParticleSystem& awake = Effect(2.0f, false, true);
    EXPECT_TRUE(awake.IsPlaying());
    EXPECT_EQ(awake.PlayCount(), 1);

    awake.gameObject().SetActive(false);
    EXPECT_FALSE(awake.IsPlaying());
    awake.Play();
    EXPECT_FALSE(awake.IsPlaying());
    EXPECT_EQ(awake.PlayCount(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot play while disabled or inactive"));

    awake.gameObject().SetActive(true);
    EXPECT_TRUE(awake.IsPlaying()) << "it plays on awake each time it is enabled";
}

}  // namespace
}  // namespace mirewind::engine
