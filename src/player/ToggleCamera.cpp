/*
 * Switches the Camera and the Light of its own object on or off together. TurnOn and TurnOff both
 * pass through Switch, which handles the two parts separately, so a missing one does not stop the
 * other.
 */
#include "player/ToggleCamera.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/render/Camera.h"
#include "platform/engine/render/Light.h"

namespace mirewind {

MW_REGISTER(ToggleCamera) {
    type.Operation("TurnOn", &ToggleCamera::TurnOn).Operation("TurnOff", &ToggleCamera::TurnOff);
}

void ToggleCamera::TurnOn() {
    Switch(true);
}

void ToggleCamera::TurnOff() {
    Switch(false);
}

void ToggleCamera::Switch(bool on) {
    if (auto* camera = gameObject().GetComponent<engine::Camera>())
        camera->SetEnabled(on);
    else if (!warnedCamera_) {
        // Remembered for the life of the component, so repeated switching gives this warning once.
        warnedCamera_ = true;
        engine::Log::Warning(
            "ToggleCamera on {}: no Camera on the object; only its light is "
            "switched",
            gameObject().Path());
    }
    if (auto* light = gameObject().GetComponent<engine::Light>())
        light->SetEnabled(on);
    else if (!warnedLight_) {
        // A flag of its own, so a missing light is still reported after a missing camera has been.
        warnedLight_ = true;
        engine::Log::Warning(
            "ToggleCamera on {}: no Light on the object; only its camera is "
            "switched",
            gameObject().Path());
    }
}

}  // namespace mirewind
