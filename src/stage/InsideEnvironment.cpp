/*
 * Two named operations each hand one preset to a shared helper, which writes the runtime's single
 * set of render settings, so the last call wins and holds until something writes again.
 */
#include "stage/InsideEnvironment.h"

#include "platform/engine/Color.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/render/RenderSettings.h"

namespace mirewind {

MW_REGISTER(InsideEnvironment) {
    type.Operation("EnterInside", &InsideEnvironment::EnterInside)
        .Operation("EnterOutSide", &InsideEnvironment::EnterOutSide);
}

namespace {

engine::Color Grey(float value) {
    return engine::Color{value, value, value, 1.0f};
}

// The three floats share one type, so a swapped argument still compiles: the order is sky,
// equator, ground.
void Apply(engine::Runtime& runtime, float sky, float equator, float ground) {
    auto& settings = runtime.Service<engine::RenderSettings>();
    settings.fog = true;
    settings.ambientMode = engine::AmbientMode::Trilight;
    settings.ambientSkyColor = Grey(sky);
    settings.ambientGroundColor = Grey(ground);
    settings.ambientEquatorColor = Grey(equator);
}

}  // namespace

void InsideEnvironment::EnterInside() {
    Apply(runtime(), kInsideSky, kInsideEquator, kInsideGround);
}

void InsideEnvironment::EnterOutSide() {
    Apply(runtime(), kOutsideSky, kOutsideEquator, kOutsideGround);
}

}  // namespace mirewind
