/*
 * Settles which sound object to act on, chooses a clip and then plays, fades or stops the sound.
 * AssignValues resolves the object from the list's parameters; Run asks the bundle keeper for the
 * clip, turns to the built-in one if that fails, and then acts. The clip is looked up for every
 * action, but only a starting one puts it on the audio source. Skip goes through Run too, for the
 * actions whose effect should outlast the list.
 */
#include "flow/NxActionSound.h"

#include "flow/LegacyAssetBundleManager.h"
#include "platform/engine/BuiltinResources.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

using engine::Log;

namespace {

constexpr const char* kNoKeeper =
    "AssetBundleManager is null. AssetBundleManager will initialize on scnene "
    "'DownloadAssetBundle'.";

// "name (Kind)", as an asset describes itself in the log; empty for none.
std::string DescribeClip(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!clip)
        return {};
    return clip->name + " (" + clip->Type().Name() + ")";
}

}  // namespace

MW_REGISTER(NxActionSound) {
    type.Field("constantID", &NxActionSound::constantID)
        .Field("parameterID", &NxActionSound::parameterID)
        .Field("soundObject", &NxActionSound::soundObject)
        .Field("audioClip", &NxActionSound::audioClip)
        .Field("fadeTime", &NxActionSound::fadeTime)
        .Field("loop", &NxActionSound::loop)
        .Field("ignoreIfPlaying", &NxActionSound::ignoreIfPlaying)
        .Field("soundAction", &NxActionSound::soundAction)
        .Field("affectChildren", &NxActionSound::affectChildren)
        .Field("assetPath", &NxActionSound::assetPath)
        .Field("assetName", &NxActionSound::assetName)
        .Step(framework::Action::kCustomCategory, "Play from AssetBundle",
              "Plays, fades or stops a sound with a clip from the downloaded audio bundle, or "
              "the built-in fallback clip when the bundle has none.");
}

void NxActionSound::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
    // AssignObject works on game objects, so the editor's sound is passed as its object and the
    // result is turned back into a Sound. An object without that component leaves the reference
    // empty, and Run then does nothing.
    framework::Sound* editorValue = soundObject.Get();
    engine::GameObject* object = AssignObject(parameters, parameterID, constantID,
                                              editorValue ? &editorValue->gameObject() : nullptr);
    soundObject =
        engine::Ref<framework::Sound>(object ? object->GetComponent<framework::Sound>() : nullptr);
}

float NxActionSound::Run() {
    framework::Sound* sound = soundObject.Get();
    if (!sound)
        return 0.0f;

    auto* keeper = sound->runtime().GetWorld().FindComponent<LegacyAssetBundleManager>();
    // A missing keeper does not end the run: LoadFrom takes the null and gives no clip, which
    // leads to the fallback.
    if (!keeper)
        Log::Error(kNoKeeper);
    audioClip = LegacyAssetBundleManager::LoadFrom<engine::AudioClip>(keeper, assetName, assetPath);
    if (!audioClip) {
        audioClip = runtime().Service<engine::BuiltinResources>().Load<engine::AudioClip>(
            engine::BuiltinResources::kFallbackSound);
        Log::Info("alt audio:" + DescribeClip(audioClip));
    }

    const bool starts = soundAction == SoundAction::Play || soundAction == SoundAction::FadeIn;
    // With a clip, only that clip already playing counts, so a sound busy with another one is
    // still switched. With no clip at all, any playback is enough to leave the sound alone.
    if (ignoreIfPlaying && starts &&
        (audioClip ? sound->IsPlayingClip(audioClip) : sound->IsPlaying()))
        return 0.0f;

    engine::AudioSource* source = sound->Source();
    // Set after the check above, so an ignored run leaves the source untouched. FadeOut and Stop
    // keep the clip the source already has.
    if (audioClip && source && starts)
        source->clip = audioClip;

    switch (soundAction) {
        case SoundAction::Play:
            sound->Play(loop);
            break;
        case SoundAction::FadeIn:
            // A fade time of exactly zero starts the sound at once through Play, with the same
            // loop flag.
            if (fadeTime != 0.0f)
                sound->FadeIn(fadeTime, loop);
            else
                sound->Play(loop);
            break;
        case SoundAction::FadeOut:
            if (fadeTime != 0.0f)
                sound->FadeOut(fadeTime);
            else
                sound->Stop();
            break;
        case SoundAction::Stop:
            sound->Stop();
            if (affectChildren) {
                // A child may carry several sounds, so each one is stopped; grandchildren are not
                // visited.
                for (const auto& child : sound->gameObject().Children())
                    for (framework::Sound* childSound : child->GetComponents<framework::Sound>())
                        childSound->Stop();
            }
            break;
    }
    return 0.0f;
}

void NxActionSound::Skip() {
    // The loop flag matters only for Play and FadeIn here, since the two ending actions run either
    // way.
    if (soundAction == SoundAction::FadeOut || soundAction == SoundAction::Stop || loop)
        Run();
}

}  // namespace mirewind
