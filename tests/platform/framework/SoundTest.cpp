/*
 * Drives a Sound component frame by frame and checks the volume, loop flag and play state that
 * reach the AudioSource beside it. Game time moves in whole frames of 0.125 s, so four frames are
 * half a second, and the fade lengths are chosen to put the expected volumes on frame edges. Fades
 * run between 0 and the sound's own volume of 0.8. A stop, a new start or the end of the clip also
 * ends a running fade.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/ConstantIds.h"
#include "platform/framework/Sound.h"

namespace mirewind::framework {
namespace {

using engine::test::kFrame;

// A music sound that plays at 0.8, with a long theme, and a second clip to tell apart.
class SoundTest : public engine::test::EngineTest {
  protected:
    void SetUp() override {
        content.Assets("clips", R"([
            {"type": "AudioClip", "name": "theme", "length": 60},
            {"type": "AudioClip", "name": "sting", "length": 60}])");
        // playOnAwake is off so that the source stays silent until a test starts it. The second
        // object has a Sound with neither a source nor a soundType, for the default type and the
        // missing source.
        content.Scene("Room", R"({"objects": [
            {"name": "Music", "components": [
                {"type": "AudioSource", "clip": "theme", "playOnAwake": false},
                {"type": "Sound", "soundType": "Music", "volume": 0.8},
                {"type": "ConstantId", "id": 7}]},
            {"name": "Mute", "components": [{"type": "Sound"}]}]})");
        ASSERT_TRUE(rt.Scenes().LoadNow("Room"));
        rt.Step();
        sound = world.Find("Music")->GetComponent<Sound>();
        source = sound->Source();
        ASSERT_NE(source, nullptr);
    }
    float Volume() const { return source->volume; }

    Sound* sound = nullptr;
    engine::AudioSource* source = nullptr;
};

TEST_F(SoundTest, SceneDataGivesTheTypeAndTheObjectIsFoundByItsConstantId) {
    EXPECT_EQ(sound->soundType, SoundType::Music);
    EXPECT_EQ(world.Find("Mute")->GetComponent<Sound>()->soundType, SoundType::Other);
    EXPECT_EQ(rt.Service<ConstantIds>().Find(7), &sound->gameObject());
}

TEST_F(SoundTest, FadeInRisesOverGameTimeAndHoldsWhileTheGameStandsStill) {
    sound->FadeIn(1.0f, true);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(source->loop);
    EXPECT_FLOAT_EQ(Volume(), 0.0f);

    // Four frames are 0.5 s of a 1 s fade, so the volume is 0.8 * 0.5 = 0.4.
    rt.Run(4);
    EXPECT_FLOAT_EQ(Volume(), 0.4f) << "half way after half a second of game time";
    rt.GetTime().SetTimeScale(0.0f);
    // Eight frames are a full second of real time, enough to finish the fade if it did not follow
    // game time.
    rt.Run(8);
    EXPECT_FLOAT_EQ(Volume(), 0.4f) << "paused time holds the fade";
    rt.GetTime().SetTimeScale(1.0f);
    rt.Run(4);
    EXPECT_FLOAT_EQ(Volume(), 0.8f);
    EXPECT_FALSE(sound->IsFading());
    rt.Run(4);
    EXPECT_FLOAT_EQ(Volume(), 0.8f);
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(SoundTest, FadeOutFallsFromThePresentVolumeAndStopsAtTheEnd) {
    sound->Play(true);
    EXPECT_FLOAT_EQ(Volume(), 0.8f);
    sound->FadeOut(0.5f);
    // Two frames are 0.25 s of a 0.5 s fade, which leaves half of 0.8.
    rt.Run(2);
    EXPECT_FLOAT_EQ(Volume(), 0.4f);
    EXPECT_TRUE(sound->IsPlaying());
    rt.Run(2);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsFading());

    sound->Play(false);
    EXPECT_FLOAT_EQ(Volume(), 0.8f) << "the next start plays at the sound's volume again";
}

TEST_F(SoundTest, AFadeOutOfNoTimeStopsAtOnceAndAStartCancelsARunningFade) {
    sound->Play(true);
    sound->FadeOut(0.0f);
    EXPECT_FALSE(sound->IsPlaying());

    sound->Play(true);
    sound->FadeOut(1.0f);
    rt.Run(2);
    sound->Play(true);
    // Two seconds pass here, twice the length of the old fade, so it would have stopped the sound
    // by now. The clip is far too long to end by itself.
    rt.Run(16);
    EXPECT_TRUE(sound->IsPlaying()) << "the restart is not stopped by the old fade";
    EXPECT_FLOAT_EQ(Volume(), 0.8f);

    sound->FadeIn(1.0f, true);
    rt.Run(2);
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsFading());
}

TEST_F(SoundTest, AFadeOutOfASilentSoundLeavesItSilent) {
    sound->FadeOut(1.0f);
    EXPECT_FALSE(sound->IsFading());
    rt.Run(10);
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(SoundTest, IsPlayingClipTellsTheClipThatPlays) {
    auto theme = source->clip;
    auto sting = rt.Assets().Find<engine::AudioClip>("sting");
    ASSERT_TRUE(theme && sting);
    EXPECT_FALSE(sound->IsPlayingClip(theme));
    sound->Play(false);
    EXPECT_TRUE(sound->IsPlayingClip(theme));
    EXPECT_FALSE(sound->IsPlayingClip(sting));
    // Null is asked while a clip plays, so the false answer is not merely that of a silent sound.
    EXPECT_FALSE(sound->IsPlayingClip(nullptr));
    sound->Stop();
    EXPECT_FALSE(sound->IsPlayingClip(theme));
}

TEST_F(SoundTest, AClipThatEndsByItselfEndsTheFade) {
    auto shortClip = std::make_shared<engine::AudioClip>();
    shortClip->name = "knock";
    shortClip->length = 2 * kFrame;
    source->clip = shortClip;
    // The clip does not loop and ends after two frames, 0.25 s, while the fade still has 0.75 s to
    // go.
    sound->FadeIn(1.0f, false);
    rt.Run(3);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsFading());
}

TEST_F(SoundTest, ASoundWithoutAnAudioSourceWarnsAndPlaysNothing) {
    Sound* mute = world.Find("Mute")->GetComponent<Sound>();
    mute->Play(true);
    mute->FadeIn(1.0f, true);
    EXPECT_FALSE(mute->IsPlaying());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "has no audio source to play"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "has no audio source to fade in"));
}

}  // namespace
}  // namespace mirewind::framework
