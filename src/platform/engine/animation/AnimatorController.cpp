/*
 * Answers lookups over a controller's parameters and layers. LayerCount and Layer agree on the
 * implicit base layer, so callers can loop from 0 up to the count without treating an empty list
 * as a special case.
 */
#include "platform/engine/animation/AnimatorController.h"

#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(AnimatorController) {
    type.Field("parameters", &AnimatorController::parameters)
        .Field("layers", &AnimatorController::layers);
}

namespace {
// A single layer, built on first use and shared by the controllers that list none.
const AnimatorLayer& BaseLayer() {
    static const AnimatorLayer base = [] {
        AnimatorLayer layer;
        layer.name = "Base Layer";
        return layer;
    }();
    return base;
}
}  // namespace

const AnimatorParameter* AnimatorController::FindParameter(std::string_view parameterName) const {
    for (const auto& p : parameters)
        if (p.name == parameterName)
            return &p;
    return nullptr;
}

int AnimatorController::LayerCount() const {
    return layers.empty() ? 1 : static_cast<int>(layers.size());
}

const AnimatorLayer* AnimatorController::Layer(int index) const {
    if (index < 0 || index >= LayerCount())
        return nullptr;
    // With an empty list only index 0 passes the range check, so the base layer answers for that
    // index alone.
    return layers.empty() ? &BaseLayer() : &layers[static_cast<size_t>(index)];
}

}  // namespace mirewind::engine
