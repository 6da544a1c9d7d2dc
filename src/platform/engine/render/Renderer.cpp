/*
 * Registers the model name as a field and works out whether the model shows from the component and
 * its object.
 */
#include "platform/engine/render/Renderer.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(Renderer) {
    type.Field("mesh", &Renderer::mesh);
}

bool Renderer::IsVisible() const {
    return Enabled() && !IsDestroyed() && gameObject().ActiveInHierarchy();
}

}  // namespace mirewind::engine
