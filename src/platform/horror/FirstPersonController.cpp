/*
 * Turns free-aim input into yaw on this object and pitch on another, and passes ladder reports on
 * to listeners. OnFirstEnabled takes the starting angles from the transforms; after that OnFrame
 * builds on yaw_ and pitch_ and writes them back, so a rotation set elsewhere on those axes is
 * overwritten by the next look input. The ladder part shares no state with the look.
 */
#include "platform/horror/FirstPersonController.h"

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/InputFunctions.h"
#include "platform/framework/PlayerSlot.h"
#include "platform/framework/StateHandler.h"

namespace mirewind::horror {

MW_REGISTER(FirstPersonController) {
    type.Field("lookSpeed", &FirstPersonController::lookSpeed)
        .AtLeast(0.0)
        .Field("maxPitch", &FirstPersonController::maxPitch)
        .AtLeast(0.0)
        .Field("pitchObject", &FirstPersonController::pitchObject)
        .Operation("SetOnLadder", &FirstPersonController::SetOnLadder);
}

void FirstPersonController::OnFirstEnabled() {
    yaw_ = transform().LocalEulerAngles().y;
    if (engine::GameObject* pitch = pitchObject.Get()) {
        // A camera stored at 350 looks 10 degrees up: 350 - 360 is -10, negated to a pitch_ of 10.
        // Left unwrapped it would be -350, and the first clamp would throw the view to -maxPitch.
        float x = pitch->transform().LocalEulerAngles().x;
        // Euler angles come back in 0..360; a look up is a negative rotation about x.
        pitch_ = -(x > 180.0f ? x - 360.0f : x);
    }
}

void FirstPersonController::OnFrame() {
    if (!runtime().Service<framework::StateHandler>().IsInGameplay())
        return;
    const glm::vec2 aim = runtime().Service<framework::InputFunctions>().GetFreeAim(false);
    if (aim.x == 0.0f && aim.y == 0.0f)
        return;
    // At a lookSpeed of 120, a 0.02 s frame gives a step of 2.4 degrees; half deflection turns
    // 1.2.
    const float step = lookSpeed * runtime().GetTime().DeltaTime();
    if (aim.x != 0.0f) {
        // fmod keeps the sign, so yaw_ stays between -360 and 360: 359 + 3 gives 2, and -359 - 3
        // gives -2.
        yaw_ = std::fmod(yaw_ + aim.x * step, 360.0f);
        glm::vec3 euler = transform().LocalEulerAngles();
        euler.y = yaw_;
        transform().SetLocalEulerAngles(euler);
    }
    engine::GameObject* pitch = pitchObject.Get();
    if (pitch && aim.y != 0.0f) {
        // Clamping the stored pitch means a stick held at the limit builds up no excess, and the
        // view moves back as soon as it is reversed.
        pitch_ = std::clamp(pitch_ + aim.y * step, -maxPitch, maxPitch);
        glm::vec3 euler = pitch->transform().LocalEulerAngles();
        euler.x = -pitch_;
        pitch->transform().SetLocalEulerAngles(euler);
    }
}

int FirstPersonController::AddLadderListener(LadderListener listener) {
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void FirstPersonController::RemoveLadderListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void FirstPersonController::SetOnLadder(bool onLadder) {
    // Stored before anyone is told, so a listener that asks OnLadder gets the new answer.
    onLadder_ = onLadder;
    // A listener may take itself off while it is told; the copy keeps the walk valid.
    auto listeners = listeners_;
    // A listener removed by another during this walk is still called once; one added during it
    // waits for the next report.
    for (auto& [id, listener] : listeners)
        if (listener)
            listener(onLadder);
}

}  // namespace mirewind::horror
