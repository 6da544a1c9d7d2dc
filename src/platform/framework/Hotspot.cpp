/*
 * Lets a scene object be used by the player by way of a cutscene. Enabling enters it in the
 * Hotspots service, which compares GroundDistance with the radius; disabling takes it out. Use
 * looks the cutscene up on each call, so a changed reference takes effect at once.
 */
#include "platform/framework/Hotspot.h"

#include <glm/geometric.hpp>

#include <cstring>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/Hotspots.h"

namespace mirewind::framework {

MW_REGISTER(Hotspot) {
    // What a view shows of it and may read.
    type.Shows("hotspot", "circle").State("radius", &Hotspot::Radius).TellsState();
    type.Field("interaction", &Hotspot::interaction)
        .Field("radius", &Hotspot::Radius, &Hotspot::SetRadius)
        .AtLeast(0.0)
        .Field("label", &Hotspot::label)
        .Operation("Use", &Hotspot::Use);
}

void Hotspot::SetRadius(float value) {
    // Bit for bit, so that a radius that is not a number counts as set once.
    if (std::memcmp(&value, &radius_, sizeof value) == 0)
        return;
    radius_ = value;
    // Reached only after a real change, so writing the same radius again does not tick the clock.
    engine::StateClock::Tick(Id());
}

Cutscene* Hotspot::Interaction() {
    if (Cutscene* set = interaction.Get())
        return set;
    return GetComponent<Cutscene>();
}

bool Hotspot::Use() {
    Cutscene* cutscene = Interaction();
    if (!cutscene) {
        engine::Log::Warning("{}: hotspot has no interaction to run", gameObject().Path());
        return false;
    }
    // A running cutscene is an ordinary refusal, so unlike a missing one it logs nothing.
    if (cutscene->IsRunning())
        return false;
    cutscene->Interact();
    return true;
}

float Hotspot::GroundDistance(const glm::vec3& point) const {
    const glm::vec3 here = transform().Position();
    // Height is left out: from (0, 0, 0) the point (3, 9, 4) is 5 away.
    return glm::length(glm::vec2(point.x - here.x, point.z - here.z));
}

void Hotspot::OnEnabled() {
    runtime().Service<Hotspots>().Add(*this);
}

void Hotspot::OnDisabled() {
    runtime().Service<Hotspots>().Remove(*this);
}

}  // namespace mirewind::framework
