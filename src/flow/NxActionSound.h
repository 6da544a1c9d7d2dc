#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flow/SoundAction.h"
#include "platform/engine/Ref.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/framework/Action.h"
#include "platform/framework/Sound.h"

namespace mirewind {

// Plays, fades or stops a framework sound with a clip out of the downloaded audio bundle.
// When the bundle cannot give the clip it plays the built-in "fallback_sound", so a scene
// always has a sound. Starting a music sound leaves any other music as it is.
class NxActionSound : public framework::Action {
    MW_REFLECTED(NxActionSound, framework::Action)
  public:
    int constantID = 0;
    // The list parameter that supplies the sound object; -1 for none.
    int parameterID = -1;
    engine::Ref<framework::Sound> soundObject;
    // The clip the last run chose.
    std::shared_ptr<engine::AudioClip> audioClip;
    float fadeTime = 0.0f;
    bool loop = false;
    // Play and FadeIn leave a sound that already plays the chosen clip alone.
    bool ignoreIfPlaying = false;
    SoundAction soundAction = SoundAction::Play;
    // A Stop also stops the sounds on the sound object's direct children.
    bool affectChildren = false;
    // Handed to the bundle keeper with the name; it looks clips up by name only.
    std::string assetPath;
    std::string assetName;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;
    // A skipped list still ends sounds and starts looping ones, so the scene it leaves sounds as
    // if it had been played through; a one-off sound is not worth starting.
    void Skip() override;
};

}  // namespace mirewind
