/*
 * Each of the two operations, registered by name so that scene data can call them, overwrites the
 * same global render settings with its own three grey levels, so the last call wins.
 */
#include "stage/InsideEnvironment.h"

#include "platform/engine/Color.h"
#include "platform/engine/Registry.h"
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

void Apply(float sky, float equator, float ground) {
    auto& settings = engine::RenderSettings::Get();
    settings.fog = true;
    settings.ambientMode = engine::AmbientMode::Trilight;
    settings.ambientSkyColor = Grey(sky);
    settings.ambientGroundColor = Grey(ground);
    settings.ambientEquatorColor = Grey(equator);
}

}  // namespace

void InsideEnvironment::EnterInside() {
    Apply(kInsideSky, kInsideEquator, kInsideGround);
}

void InsideEnvironment::EnterOutSide() {
    Apply(kOutsideSky, kOutsideEquator, kOutsideGround);
}

}  // namespace mirewind
