/*
 * Turns the object about its own axes by the same small amount on every frame.
 */
#include "flow/LoadingAnim.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind {

MW_REGISTER(LoadingAnim) {}

void LoadingAnim::OnFrame() {
    transform().Rotate({-0.5f, 0.5f, 0.5f}, engine::Space::Self);
}

}  // namespace mirewind
