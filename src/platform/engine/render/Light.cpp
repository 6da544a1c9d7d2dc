/*
 * Registers the light's fields and works out whether it is on from its own state and its object's
 * place in the hierarchy.
 */
#include "platform/engine/render/Light.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Light) {
    type.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range);
}

bool Light::IsLit() const {
    return Enabled() && !IsDestroyed() && gameObject().ActiveInHierarchy();
}

}  // namespace mirewind::engine
