/*
 * Runs the sound step against a small room of radios and checks which clip ends up in which
 * source, and whether it plays, fades or stops. A clip travels from a bundle, through the keeper
 * that holds it, into the step's audioClip and on to the AudioSource beside the chosen Sound; when
 * that path fails, a built-in fallback clip takes its place. Most tests therefore call AddKeeper,
 * then LoadRoom, then build a step with Step and call Run or Skip. The log shows which way the
 * lookup went.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/DeliveryFixture.h"
#include "flow/LegacyAssetBundleManager.h"
#include "flow/NxActionSound.h"
#include "platform/engine/BuiltinResources.h"
#include "platform/engine/Registry.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/framework/ActionParameter.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/Sound.h"

namespace mirewind {
namespace {

using engine::AudioClip;
using engine::LogLevel;
using framework::ActionParameter;
using framework::Sound;

// Compared with the log as written, so it has to equal the logged text letter for letter, spelling
// included.
constexpr const char* kNoKeeper =
    "AssetBundleManager is null. AssetBundleManager will initialize on scnene "
    "'DownloadAssetBundle'.";

// The default of 30 seconds is far longer than the few frames a test runs, so a clip does not come
// to its end in the middle of a check.
std::shared_ptr<AudioClip> Clip(std::string name, float length = 30.0f) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->length = length;
    return clip;
}

// An audio bundle in memory: the step only ever asks it for clips by name.
class ClipBundle : public engine::AssetBundle {
  public:
    // Taken by value, so the caller's own pointers stay valid and share the same clips. If two
    // clips had one name, the later would replace the earlier in the map while both stayed in the
    // entry list.
    explicit ClipBundle(std::vector<std::shared_ptr<AudioClip>> clips) {
        for (auto& clip : clips) {
            entries_.push_back({clip->name, "AudioClip"});
            // The move empties clip only inside the assignment, after its name has been read for
            // the key.
            clips_[clip->name] = std::move(clip);
        }
    }
    const std::string& Name() const override { return name_; }
    const std::vector<engine::BundleEntry>& Entries() const override { return entries_; }
    bool Contains(std::string_view name, std::string_view kind) const override {
        return kind == "AudioClip" && clips_.count(std::string(name)) > 0;
    }
    // Hands out the stored clip itself and not a copy, which is what lets a test compare the
    // source's clip with theme or rain by pointer. Null comes back for an unknown name, and also
    // when the kind asked for is neither AudioClip nor a base of it.
    std::shared_ptr<engine::Asset> LoadAsset(std::string_view name,
                                             const engine::TypeInfo& kind) override {
        auto it = clips_.find(std::string(name));
        if (it == clips_.end() || !AudioClip::StaticType().IsA(kind))
            return nullptr;
        return it->second;
    }
    std::vector<std::string> SceneNames() const override { return {}; }
    // Mounting and unloading have no effect here, as the clips live as long as some shared pointer
    // holds them.
    void Mount(engine::Runtime&) override {}
    void Unload(bool) override {}

  private:
    std::string name_ = "audio";
    std::vector<engine::BundleEntry> entries_;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
};

// A radio with a child speaker that has a speaker of its own, and a second radio found by
// constant ID; every source starts on a clip of its own so a test sees what was put in.
constexpr const char* kRoom = R"({"objects": [
    {"name": "Radio", "components": [
        {"type": "AudioSource", "clip": "hum", "playOnAwake": false},
        {"type": "Sound", "soundType": "Music"}],
     "children": [
        {"name": "Speaker", "components": [
            {"type": "AudioSource", "clip": "hum", "playOnAwake": false, "loop": true},
            {"type": "Sound"}],
         "children": [
            {"name": "Tweeter", "components": [
                {"type": "AudioSource", "clip": "hum", "playOnAwake": false, "loop": true},
                {"type": "Sound"}]}]}]},
    {"name": "Jukebox", "components": [
        {"type": "AudioSource", "clip": "hum", "playOnAwake": false},
        {"type": "Sound"}, {"type": "ConstantId", "id": 12}]}]})";

// Adds the keeper, the room and ready-made steps to the delivery fixture. The clips theme and rain
// are members so that a test can put them in a bundle and later recognise the very same objects in
// a source.
class NxActionSoundTest : public test::DeliveryTest {
  protected:
    NxActionSoundTest() {
        content.Assets("clips", R"([{"type": "AudioClip", "name": "hum", "length": 30}])");
        content.Scene("Room", kRoom);
        // Has to exist although it is empty: AddKeeper starts from it, and a keeper with a bundle
        // opens it.
        content.Scene("Classroom", R"({"objects": []})");
    }

    // The keeper as the download scene leaves it: on a kept object, holding `bundle` (or
    // none). With a bundle it opens "Classroom" at once, so the room is loaded after that.
    // Without one its download is stopped before it gets anywhere.
    LegacyAssetBundleManager& AddKeeper(std::shared_ptr<engine::AssetBundle> bundle) {
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(rt.Scenes().LoadNow("Classroom"));
        auto& keeper = world.CreateObject("Keeper").AddComponent<LegacyAssetBundleManager>();
        keeper.assetBundle = std::move(bundle);
        // Noted before the step, while the field still shows what the caller passed in and not
        // what the keeper may have made of it.
        const bool held = keeper.assetBundle != nullptr;
        rt.Step();
        if (!held) {
            // The routines are stopped first and the download dropped after that, so no routine is
            // left to go on with it. The keeper then stays in the world with a null bundle, which
            // the "no bundle" case relies on.
            keeper.StopAllRoutines();
            keeper.download.reset();
        }
        return keeper;
    }
    void LoadRoom() {
        ASSERT_TRUE(rt.Scenes().LoadNow("Room"));
        rt.Step();
        // Drops whatever the keeper and the scene load have logged, so that later log checks see
        // only the step under test.
        log.Clear();
    }
    // "Root/Child/...": the root found by name, the rest as a path below it.
    engine::GameObject& At(std::string_view path) const {
        // For "Radio/Speaker/Tweeter" the root is "Radio" and the child path "Speaker/Tweeter".
        // Without a slash, find gives npos, substr takes the whole path as the root's name, and
        // the root itself is the result.
        const size_t slash = path.find('/');
        engine::GameObject* root = world.Find(path.substr(0, slash));
        EXPECT_NE(root, nullptr) << path;
        engine::GameObject* found = root && slash != std::string_view::npos
                                        ? root->FindChild(path.substr(slash + 1))
                                        : root;
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    Sound& SoundOn(const char* path) const { return *At(path).GetComponent<Sound>(); }
    engine::AudioSource& SourceOn(const char* path) const {
        return *At(path).GetComponent<engine::AudioSource>();
    }
    // A step on the radio, as a list with no parameters runs it.
    NxActionSound Step(SoundAction action, std::string assetName = "theme") const {
        NxActionSound step;
        step.soundObject = &SoundOn("Radio");
        step.soundAction = action;
        step.assetName = std::move(assetName);
        // With no parameters and no constant ID this leaves the radio set above as the sound
        // object.
        step.AssignValues({});
        return step;
    }

    std::shared_ptr<AudioClip> theme = Clip("theme");
    std::shared_ptr<AudioClip> rain = Clip("rain");
};

TEST_F(NxActionSoundTest, IsACustomStepTitledPlayFromAssetBundle) {
    // Scenes name the step by this string, as the cutscene test below does, so it must be found
    // under it.
    const engine::TypeInfo* type = engine::Registry::Instance().Find("NxActionSound");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Title(), "Play from AssetBundle");
    EXPECT_EQ(type->Category(), framework::Action::kCustomCategory);
}

TEST_F(NxActionSoundTest, PlayAndFadeInPutTheBundleClipIntoTheSource) {
    AddKeeper(std::make_shared<ClipBundle>(std::vector{theme, rain}));
    LoadRoom();
    engine::AudioSource& radio = SourceOn("Radio");

    NxActionSound play = Step(SoundAction::Play);
    play.loop = true;
    // A result of zero means the list running the step has nothing to wait for.
    EXPECT_EQ(play.Run(), 0.0f);
    EXPECT_EQ(play.audioClip, theme);
    EXPECT_EQ(radio.clip, theme);
    EXPECT_TRUE(radio.IsPlaying());
    EXPECT_TRUE(radio.loop);

    NxActionSound fadeIn = Step(SoundAction::FadeIn, "rain");
    fadeIn.fadeTime = 1.0f;
    fadeIn.Run();
    EXPECT_EQ(radio.clip, rain);
    EXPECT_TRUE(SoundOn("Radio").IsFading());
    // The step's own loop value is written to the source each time, so the loop left by the first
    // step does not survive a second one without it.
    EXPECT_FALSE(radio.loop);
    // Eight frames cover the one-second fade, after which the volume is full again.
    rt.Run(8);
    EXPECT_FLOAT_EQ(radio.volume, 1.0f);

    // Leaves fadeTime at its default and asks for theme again, so the source has to change back
    // from rain with no fade.
    NxActionSound instant = Step(SoundAction::FadeIn);
    instant.Run();
    EXPECT_FALSE(SoundOn("Radio").IsFading()) << "a fade in of no time plays at once";
    EXPECT_TRUE(SoundOn("Radio").IsPlayingClip(theme));
    EXPECT_FALSE(log.Contains("alt audio:"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(NxActionSoundTest, TheSoundComesFromTheParameterElseTheConstantIdElseTheField) {
    AddKeeper(std::make_shared<ClipBundle>(std::vector{theme}));
    LoadRoom();
    engine::GameObject* speaker = &At("Radio/Speaker");
    struct Case {
        const char* name;
        std::vector<ActionParameter> parameters;
        int parameterID;
        int constantID;
        const char* expected;
    };
    // Each case also offers the lower-ranked choices, so the winner shows the order. Parameter 0
    // picks the speaker although constant ID 12 would lead to the jukebox; with a parameter ID of
    // -1 the constant ID wins; with -1 and 0 the radio in the field stays.
    const std::vector<Case> cases = {
        {"parameter", {ActionParameter::OfObject(speaker)}, 0, 12, "Radio/Speaker"},
        {"constant ID", {}, -1, 12, "Jukebox"},
        {"editor value", {}, -1, 0, "Radio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NxActionSound step;
        step.soundObject = &SoundOn("Radio");
        step.parameterID = c.parameterID;
        step.constantID = c.constantID;
        // The choice is made here and stored in soundObject, so nothing has to be run to see it.
        step.AssignValues(c.parameters);
        EXPECT_EQ(step.soundObject.Get(), &SoundOn(c.expected));
    }
}

TEST_F(NxActionSoundTest, StopWithAffectChildrenStopsTheChildrenButNotTheGrandchildren) {
    AddKeeper(std::make_shared<ClipBundle>(std::vector{theme}));
    LoadRoom();
    for (bool affectChildren : {false, true}) {
        SCOPED_TRACE(affectChildren ? "affecting children" : "alone");
        // All three are started again in each pass, since the pass before has stopped at least the
        // radio.
        for (const char* path : {"Radio", "Radio/Speaker", "Radio/Speaker/Tweeter"})
            SoundOn(path).Play(true);
        NxActionSound stop = Step(SoundAction::Stop);
        stop.affectChildren = affectChildren;
        stop.Run();
        EXPECT_FALSE(SoundOn("Radio").IsPlaying());
        // Only the direct child follows the flag. The tweeter, one level further down, plays on in
        // both passes, so the stop does not travel through the whole tree.
        EXPECT_EQ(SoundOn("Radio/Speaker").IsPlaying(), !affectChildren);
        EXPECT_TRUE(SoundOn("Radio/Speaker/Tweeter").IsPlaying());
        EXPECT_EQ(SourceOn("Radio").clip->name, "hum") << "a stop puts no clip in";
    }
}

TEST_F(NxActionSoundTest, FadeOutOfNoTimeStopsAtOnceAndOtherwiseFadesOverTheTime) {
    AddKeeper(std::make_shared<ClipBundle>(std::vector{theme}));
    LoadRoom();
    SoundOn("Radio").Play(true);
    // The fade time is left at its default here, which makes the fade out a plain stop without a
    // frame passing.
    Step(SoundAction::FadeOut).Run();
    EXPECT_FALSE(SoundOn("Radio").IsPlaying());

    SoundOn("Radio").Play(true);
    NxActionSound fade = Step(SoundAction::FadeOut);
    fade.fadeTime = 0.5f;
    fade.Run();
    // Two frames bring the volume from 1 to 0.5, so each frame covers a quarter of the half-second
    // fade. The next two finish it, and only then does the sound stop.
    rt.Run(2);
    EXPECT_TRUE(SoundOn("Radio").IsPlaying());
    EXPECT_FLOAT_EQ(SourceOn("Radio").volume, 0.5f);
    rt.Run(2);
    EXPECT_FALSE(SoundOn("Radio").IsPlaying());
}

TEST_F(NxActionSoundTest, SkippingPlaysOnlyWhatWouldStillBeHeardAfterwards) {
    AddKeeper(std::make_shared<ClipBundle>(std::vector{theme}));
    LoadRoom();

    NxActionSound once = Step(SoundAction::Play);
    // A one-off sound would be over by the time the skipped part ends, so Skip leaves both the
    // source and its clip alone.
    once.Skip();
    EXPECT_FALSE(SoundOn("Radio").IsPlaying());
    EXPECT_EQ(SourceOn("Radio").clip->name, "hum");
    EXPECT_EQ(once.audioClip, nullptr) << "a skipped one-off does not even look the clip up";

    NxActionSound looping = Step(SoundAction::Play);
    looping.loop = true;
    // A looping sound would still be heard after the skipped part, so here Skip has to start it
    // just as Run would.
    looping.Skip();
    EXPECT_TRUE(SoundOn("Radio").IsPlayingClip(theme));

    NxActionSound fade = Step(SoundAction::FadeOut);
    fade.fadeTime = 0.5f;
    fade.Skip();
    EXPECT_TRUE(SoundOn("Radio").IsFading()) << "fades out as if run";
    // The same four frames that complete a half-second fade when it is run.
    rt.Run(4);
    EXPECT_FALSE(SoundOn("Radio").IsPlaying());

    SoundOn("Radio").Play(true);
    Step(SoundAction::Stop).Skip();
    EXPECT_FALSE(SoundOn("Radio").IsPlaying());
}

TEST_F(NxActionSoundTest, ACutsceneSkippedAtAOneOffPlayLeavesTheRoomSilent) {
    AddKeeper(std::make_shared<ClipBundle>(std::vector{theme}));
    // The five-second wait keeps the cutscene at its first action while it is skipped, so both
    // sound steps are still to come. The bell's step is a play without loop and stays silent; the
    // organ's loops and must be playing at the end.
    content.Scene("Hall", R"({"objects": [
        {"name": "Bell", "components": [
            {"type": "AudioSource", "playOnAwake": false}, {"type": "Sound"}]},
        {"name": "Organ", "components": [
            {"type": "AudioSource", "playOnAwake": false}, {"type": "Sound"}]},
        {"name": "Scene", "components": [{"type": "Cutscene", "actions": [
            {"type": "ActionWait", "seconds": 5.0},
            {"type": "NxActionSound", "soundObject": "Bell", "assetName": "theme"},
            {"type": "NxActionSound", "soundObject": "Organ", "assetName": "theme",
             "soundAction": "FadeIn", "fadeTime": 2.0, "loop": true}]}]}]})");
    // The keeper sits on a kept object, so it is still there for the organ's step after this load.
    ASSERT_TRUE(rt.Scenes().LoadNow("Hall"));
    rt.Step();
    auto* cutscene = world.Find("Scene")->GetComponent<framework::Cutscene>();
    cutscene->Interact();
    rt.Step();
    // Called after one frame, with the wait far from over; the steps behind it are then skipped
    // and not run.
    cutscene->Skip();
    rt.Step();
    EXPECT_FALSE(world.Find("Bell")->GetComponent<Sound>()->IsPlaying());
    EXPECT_TRUE(world.Find("Organ")->GetComponent<Sound>()->IsPlayingClip(theme));
}

TEST_F(NxActionSoundTest, IgnoreIfPlayingKeepsAStartFromRestartingTheSameClipOnly) {
    AddKeeper(std::make_shared<ClipBundle>(std::vector{theme, rain}));
    LoadRoom();
    engine::AudioSource& radio = SourceOn("Radio");
    struct Case {
        SoundAction action;
        const char* clip;
        bool stillPlaying;
        size_t plays;
    };
    // The radio plays "theme" before each case.
    const std::vector<Case> cases = {
        {SoundAction::Play, "theme", true, 1},  {SoundAction::FadeIn, "theme", true, 1},
        {SoundAction::Play, "rain", true, 2},   {SoundAction::FadeOut, "theme", false, 1},
        {SoundAction::Stop, "theme", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(engine::EnumNames<SoundAction>::kNames[static_cast<int>(c.action)]) + " " +
            c.clip);
        // The case with rain leaves that clip in the source, so theme is put back each time.
        radio.clip = theme;
        SoundOn("Radio").Play(true);
        // Cleared after the first start, which is why the check below compares with plays less
        // one.
        radio.ClearPlays();
        NxActionSound step = Step(c.action, c.clip);
        step.ignoreIfPlaying = true;
        // With no fade time a fade in starts and a fade out stops at once, so the result can be
        // read without running a frame.
        step.fadeTime = 0.0f;
        step.Run();
        EXPECT_EQ(SoundOn("Radio").IsPlaying(), c.stillPlaying);
        EXPECT_EQ(radio.Plays().size(), c.plays - 1) << "no restart of what already plays";
    }
}

TEST_F(NxActionSoundTest, WithoutAKeeperTheFallbackPlaysAfterTheErrors) {
    LoadRoom();
    NxActionSound play = Step(SoundAction::Play);
    play.Run();
    // The missing keeper and the resulting null bundle are logged as two separate errors, and the
    // fallback is then named in an info line.
    EXPECT_TRUE(log.Contains(LogLevel::Error, kNoKeeper));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "AssetBundle is Null"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "alt audio:fallback_sound (AudioClip)"));
    // Fatal, because the next line reads the clip's name.
    ASSERT_NE(play.audioClip, nullptr);
    EXPECT_EQ(play.audioClip->name, "fallback_sound");
    EXPECT_TRUE(SoundOn("Radio").IsPlayingClip(play.audioClip));
}

TEST_F(NxActionSoundTest, AKeeperThatCannotGiveTheClipSaysWhyAndTheFallbackPlays) {
    struct Case {
        const char* name;
        std::shared_ptr<engine::AssetBundle> bundle;
        const char* error;
    };
    // The first keeper exists but holds nothing; the second holds a bundle with rain alone, so
    // theme is not found. Neither may log the missing-keeper text, which would point to the wrong
    // cause.
    const std::vector<Case> cases = {
        {"no bundle", nullptr, "AssetBundle is Null"},
        {"clip missing", std::make_shared<ClipBundle>(std::vector{rain}),
         "Asset not found at assetName theme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyAssetBundleManager& keeper = AddKeeper(c.bundle);
        LoadRoom();
        Step(SoundAction::Play).Run();
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
        EXPECT_FALSE(log.Contains(kNoKeeper));
        EXPECT_TRUE(log.Contains(LogLevel::Info, "alt audio:fallback_sound (AudioClip)"));
        EXPECT_EQ(SourceOn("Radio").clip->name, "fallback_sound");
        EXPECT_TRUE(SoundOn("Radio").IsPlaying());
        // A kept object outlives scene loads, so without this the first keeper would still be in
        // the world beside the next case's.
        world.DestroyImmediate(keeper.gameObject());
    }
}

TEST_F(NxActionSoundTest, WithoutTheFallbackResourceTheSourcePlaysWhatItHolds) {
    // Takes away the last source of a clip: there is no keeper either, so the step ends up with
    // null and must not write that over the clip in the source.
    rt.Service<engine::BuiltinResources>().Remove(AudioClip::StaticType(),
                                                  engine::BuiltinResources::kFallbackSound);
    LoadRoom();
    NxActionSound play = Step(SoundAction::Play);
    play.Run();
    EXPECT_EQ(play.audioClip, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "alt audio:"));
    EXPECT_EQ(SourceOn("Radio").clip->name, "hum");
    EXPECT_TRUE(SoundOn("Radio").IsPlaying());

    // With no clip chosen, ignoreIfPlaying looks at whether anything plays at all.
    SourceOn("Radio").ClearPlays();
    play.ignoreIfPlaying = true;
    play.Run();
    // The 30-second hum started by the first run is still playing, so the second run leaves it
    // alone.
    EXPECT_TRUE(SourceOn("Radio").Plays().empty());
}

TEST_F(NxActionSoundTest, WithoutASoundObjectNothingHappensAndNothingIsLogged) {
    LoadRoom();
    NxActionSound step;
    step.assetName = "theme";
    step.AssignValues({});
    // An empty log matters here: the room has no keeper, so any attempt to look up the clip would
    // have logged errors. The step therefore returns before that lookup.
    EXPECT_EQ(step.Run(), 0.0f);
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace mirewind
