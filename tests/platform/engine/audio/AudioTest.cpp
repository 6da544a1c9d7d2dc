/*
 * Checks the playback bookkeeping of AudioSource: when a clip starts, ends, loops, pauses or is
 * refused, and what is recorded about it. No sound is involved, since a clip here is just a name
 * and a length. The fixture's tests use an object outside any world and move time by calling
 * Advance themselves, while the world test lets a Runtime drive the source. Plays() is a growing
 * record of starts, separate from what is playing now.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioSource.h"

namespace mirewind::engine {
namespace {

std::shared_ptr<AudioClip> Clip(std::string name, float length) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->length = length;
    return clip;
}

class AudioSourceTest : public ::testing::Test {
  protected:
    // Declared before source because members are initialised in order and the component is created
    // on this object.
    std::shared_ptr<GameObject> object = std::make_shared<GameObject>("Zombie");
    AudioSource& source = object->AddComponent<AudioSource>();
};

TEST_F(AudioSourceTest, ClipStopsAfterItsLengthUnlessItLoops) {
    source.clip = Clip("groan", 1.0f);
    source.volume = 0.5f;
    source.Play();
    ASSERT_TRUE(source.IsPlaying());
    ASSERT_EQ(source.Plays().size(), 1u);
    EXPECT_EQ(source.Plays()[0].clip, "groan");
    EXPECT_FALSE(source.Plays()[0].oneShot);
    EXPECT_EQ(source.Plays()[0].volume, 0.5f);

    source.Advance(0.75f);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.PlaybackTime(), 0.75f);
    // 0.75 + 0.25 reaches the length of 1.0 exactly, and that already ends the clip.
    source.Advance(0.25f);
    EXPECT_FALSE(source.IsPlaying());

    source.loop = true;
    source.Play();
    // 2.5 seconds of a 1 second loop are two full rounds and a half, so the playback time is 0.5.
    source.Advance(2.5f);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.PlaybackTime(), 0.5f);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Plays().size(), 2u);
}

TEST_F(AudioSourceTest, PauseHoldsPlaybackAndPlayRestartsIt) {
    source.clip = Clip("music", 2.0f);
    source.Play();
    source.Advance(1.5f);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    // Time passing during a pause is ignored; if it counted, 1.5 + 5 would be far past the 2
    // second clip.
    source.Advance(5.0f);
    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FLOAT_EQ(source.PlaybackTime(), 1.5f);

    source.Play();
    EXPECT_FLOAT_EQ(source.PlaybackTime(), 0.0f);
}

TEST_F(AudioSourceTest, OneShotsPlayBesideTheClipAndEndOnTheirOwn) {
    source.clip = Clip("ambience", 10.0f);
    source.Play();
    source.PlayOneShot(Clip("fire", 0.2f), 1.0f);
    source.PlayOneShot(Clip("empty", 0.5f), 0.3f);
    EXPECT_EQ(source.OneShotsPlaying(), 2u);
    ASSERT_EQ(source.Plays().size(), 3u);
    EXPECT_TRUE(source.Plays()[2].oneShot);
    EXPECT_EQ(source.Plays()[2].clip, "empty");
    EXPECT_EQ(source.Plays()[2].volume, 0.3f);
    EXPECT_EQ(source.clip->name, "ambience");

    // 0.3 seconds outlast the 0.2 second shot but not the 0.5 second one. Stop then ends the
    // remaining one along with the clip.
    source.Advance(0.3f);
    EXPECT_EQ(source.OneShotsPlaying(), 1u);
    source.Stop();
    EXPECT_EQ(source.OneShotsPlaying(), 0u);
}

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipOrWhileDisabled) {
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.Plays().empty());

    // Capturing starts after the first Play, so that call is not part of the count. The three
    // warnings come from the null one-shot and from the two calls made while disabled.
    LogCapture log;
    source.PlayOneShot(nullptr);
    source.clip = Clip("hit", 0.4f);
    source.SetEnabled(false);
    source.Play();
    source.PlayOneShot(source.clip);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.Plays().empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Zombie\""));
}

TEST(AudioSourceWorldTest, PlaysOnAwakeFollowsGameTimeAndStopsWhenDisabled) {
    Runtime rt;
    auto speaker = std::make_shared<GameObject>("Speaker");
    auto& source = speaker->AddComponent<AudioSource>();
    source.clip = Clip("groan", 0.5f);
    // Joining the world wakes the source, which starts its clip without a call to Play.
    rt.GetWorld().AddRoots(rt.GetWorld().OpenScene("Audio"), {speaker});
    ASSERT_TRUE(source.IsPlaying());

    rt.RunSeconds(0.25f);
    EXPECT_TRUE(source.IsPlaying());
    rt.RunSeconds(0.5f);
    EXPECT_FALSE(source.IsPlaying());

    source.loop = true;
    source.Play();
    rt.RunSeconds(1.0f);
    EXPECT_TRUE(source.IsPlaying());
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsPlaying());
    source.SetEnabled(true);
    EXPECT_TRUE(source.IsPlaying());
    // The three starts are the one on waking, the explicit Play and the one caused by enabling the
    // source again.
    EXPECT_EQ(source.Plays().size(), 3u);
}

TEST(AudioSourceStaticTest, PlayClipAtPointIsRecorded) {
    Runtime run;
    // The record of point plays is static and outlives a test, so it is cleared before and after.
    AudioSource::ClearPointPlays();
    AudioSource::PlayClipAtPoint(Clip("empty", 0.3f), {1, 2, 3}, 0.3f);
    ASSERT_EQ(AudioSource::PointPlays().size(), 1u);
    const AudioPlay& play = AudioSource::PointPlays()[0];
    EXPECT_EQ(play.clip, "empty");
    EXPECT_TRUE(play.atPoint);
    EXPECT_EQ(play.volume, 0.3f);
    EXPECT_EQ(play.position, glm::vec3(1, 2, 3));
    AudioSource::ClearPointPlays();
}

}  // namespace
}  // namespace mirewind::engine
