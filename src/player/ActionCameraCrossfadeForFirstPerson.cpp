/*
 * Runs the crossfade step in two stages. AssignValues first settles which camera the run goes to
 * and keeps it in camera_; Run or Skip then takes it from there, so AssignValues has to come
 * before either. Run fades, and reports a wait time when the list should hold on for the fade,
 * while Skip cuts at once. Both leave everything alone when there is no main camera, no target, or
 * the target is already attached.
 */
#include "player/ActionCameraCrossfadeForFirstPerson.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"
#include "platform/engine/render/Camera.h"
#include "platform/framework/GameCameraAnimated.h"
#include "platform/framework/GameCameraThirdPerson.h"
#include "platform/framework/MainCamera.h"

namespace mirewind {

MW_REGISTER(ActionCameraCrossfadeForFirstPerson) {
    type.Field("parameterID", &ActionCameraCrossfadeForFirstPerson::parameterID)
        .Field("constantID", &ActionCameraCrossfadeForFirstPerson::constantID)
        .Field("linkedCamera", &ActionCameraCrossfadeForFirstPerson::linkedCamera)
        .Field("transitionTime", &ActionCameraCrossfadeForFirstPerson::transitionTime)
        .AtLeast(0.0)
        .Field("returnToLast", &ActionCameraCrossfadeForFirstPerson::returnToLast)
        .Step(framework::Action::kCustomCategory, "Crossfade 1stPerson",
              "Crossfades to a game camera, or back to the last gameplay camera; the weapon "
              "camera is switched off for the other camera and on again for the return.");
}

void ActionCameraCrossfadeForFirstPerson::AssignValues(
    const std::vector<framework::ActionParameter>& parameters) {
    engine::GameObject* editorObject = linkedCamera ? &linkedCamera->gameObject() : nullptr;
    engine::GameObject* object = AssignObject(parameters, parameterID, constantID, editorObject);
    // When the parameter gives back the editor's own object, the linked camera itself is used, not
    // whichever game camera the object yields first. Another object is searched for its camera.
    framework::GameCamera* camera =
        object == editorObject ? linkedCamera.Get()
                               : (object ? object->GetComponent<framework::GameCamera>() : nullptr);
    if (object && !camera)
        engine::Log::Warning("Crossfade 1stPerson: {} has no game camera", object->Path());
    // Returning wins over both the parameter and the linked camera. Without a main camera the
    // target becomes null, and Run then ends at once.
    if (returnToLast) {
        framework::MainCamera* main = framework::MainCamera::Find(runtime().GetWorld());
        camera = main ? main->LastGameplayCamera() : nullptr;
    }
    camera_ = engine::Ref<framework::GameCamera>(camera);
}

void ActionCameraCrossfadeForFirstPerson::Prepare(framework::GameCamera& camera) const {
    if (auto* thirdPerson = dynamic_cast<framework::GameCameraThirdPerson*>(&camera))
        thirdPerson->ResetRotation();
    else if (auto* animated = dynamic_cast<framework::GameCameraAnimated*>(&camera))
        animated->PlayClip();
    // Comes last, so that the camera jumps to the pose the reset or the clip has just set up.
    camera.MoveCameraInstant();
}

void ActionCameraCrossfadeForFirstPerson::SwitchWeaponCamera() const {
    engine::GameObject* weapon = runtime().GetWorld().FindWithTag(kWeaponCameraTag);
    if (!weapon)
        return;
    // The flag is the wanted state itself: true on the way back to gameplay, false on the way out.
    if (auto* camera = weapon->GetComponent<engine::Camera>())
        camera->SetEnabled(returnToLast);
}

float ActionCameraCrossfadeForFirstPerson::Run() {
    // A second call while running means the wait is over. With a transition time of 1.5 and
    // willWait set, the first call returns 1.5 and the next one returns 0.
    if (isRunning) {
        isRunning = false;
        return 0.0f;
    }
    isRunning = true;

    framework::GameCamera* camera = camera_.Get();
    framework::MainCamera* main = framework::MainCamera::Find(runtime().GetWorld());
    if (!main) {
        engine::Log::Warning("Crossfade 1stPerson: no main camera (an object tagged \"{}\")",
                             framework::MainCamera::kTag);
        isRunning = false;
        return 0.0f;
    }
    // Checked before anything is touched: fading to the attached camera would reset its rotation
    // or restart its clip in plain view.
    if (!camera || main->AttachedCamera() == camera) {
        isRunning = false;
        return 0.0f;
    }

    Prepare(*camera);
    SwitchWeaponCamera();
    main->Crossfade(transitionTime, camera);

    // Without a wait the flag is cleared at once, or the next run would be taken for the end of
    // this one.
    if (transitionTime > 0.0f && willWait)
        return transitionTime;
    isRunning = false;
    return 0.0f;
}

void ActionCameraCrossfadeForFirstPerson::Skip() {
    isRunning = false;
    framework::GameCamera* camera = camera_.Get();
    framework::MainCamera* main = framework::MainCamera::Find(runtime().GetWorld());
    if (!main || !camera || main->AttachedCamera() == camera)
        return;
    // The same preparation as in Run, followed by a move of zero length in place of the fade.
    Prepare(*camera);
    main->SetGameCamera(camera, 0.0f, framework::MoveMethod::Linear);
}

}  // namespace mirewind
