/*
 * Applies the packed turn to the emblem's transform in its own space, unscaled by frame time.
 */
#include "flow/LoadingAnim.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind {

MW_REGISTER(LoadingAnim) {}

void LoadingAnim::OnPackedFrame(LoadingSpin& spin, engine::Transform& transform) {
    transform.Rotate(spin.turn, engine::Space::Self);
}

}  // namespace mirewind
