#pragma once

#include <vector>

#include "platform/engine/Ref.h"
#include "platform/framework/Action.h"
#include "platform/framework/GameCamera.h"

namespace mirewind {

// The camera crossfade of cutscenes, aware of the first-person gun: the gun is drawn by the
// weapon camera (the object tagged "WeaponCamera"), which must not hang in front of a
// cutscene's view. Fading to another camera switches it off; fading back to the last gameplay
// camera switches it on again.
class ActionCameraCrossfadeForFirstPerson : public framework::Action {
    MW_REFLECTED(ActionCameraCrossfadeForFirstPerson, framework::Action)
  public:
    static constexpr const char* kWeaponCameraTag = "WeaponCamera";

    int parameterID = -1;
    int constantID = 0;
    engine::Ref<framework::GameCamera> linkedCamera;
    float transitionTime = 0.0f;
    bool returnToLast = false;

    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
    float Run() override;
    void Skip() override;

    // The camera this run fades to, as AssignValues resolved it.
    framework::GameCamera* Camera() const { return camera_.Get(); }

  private:
    // Puts the camera in its starting state for the cut: behind its target, or at the start
    // of its clip, and at its target.
    void Prepare(framework::GameCamera& camera) const;
    void SwitchWeaponCamera() const;

    // Kept apart from `linkedCamera`, so that a list run with a parameter does not overwrite
    // the editor's camera for the runs after it.
    engine::Ref<framework::GameCamera> camera_;
};

}  // namespace mirewind
