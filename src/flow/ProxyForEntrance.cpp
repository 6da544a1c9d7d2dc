/*
 * Starts loading the entrance scene when first enabled and does nothing else.
 */
#include "flow/ProxyForEntrance.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

MW_REGISTER(ProxyForEntrance) {}

void ProxyForEntrance::OnFirstEnabled() {
    runtime().Scenes().LoadSceneAsync("Entrance");
}

}  // namespace mirewind
