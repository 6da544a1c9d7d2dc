#include "platform/framework/Hotspot.h"

#include <glm/geometric.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/Hotspots.h"

namespace mirewind::framework {

MW_REGISTER(Hotspot) {
    // What a view shows of it and may read.
    type.Shows("hotspot", "circle").State("radius", &Hotspot::radius);
    type.Field("interaction", &Hotspot::interaction)
        .Field("radius", &Hotspot::radius)
        .AtLeast(0.0)
        .Field("label", &Hotspot::label)
        .Operation("Use", &Hotspot::Use);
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
    if (cutscene->IsRunning())
        return false;
    cutscene->Interact();
    return true;
}

float Hotspot::GroundDistance(const glm::vec3& point) const {
    const glm::vec3 here = transform().Position();
    return glm::length(glm::vec2(point.x - here.x, point.z - here.z));
}

void Hotspot::OnEnabled() {
    runtime().Service<Hotspots>().Add(*this);
}

void Hotspot::OnDisabled() {
    runtime().Service<Hotspots>().Remove(*this);
}

}  // namespace mirewind::framework
