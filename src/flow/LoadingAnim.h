#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/PackedComponent.h"

namespace mirewind {

// The emblem's turn each frame, in degrees about its own axes.
struct LoadingSpin {
    glm::vec3 turn{-0.5f, 0.5f, 0.5f};
};

// Spins the loading emblem by a fixed turn each frame, however long the frame took: a long
// frame while a scene loads shows as a stutter, not as a jump. Its frame needs only the turn and
// the emblem's transform, so it is packed.
class LoadingAnim : public engine::PackedComponent<LoadingAnim, LoadingSpin> {
    MW_REFLECTED(LoadingAnim, engine::Component)
  protected:
    static void OnPackedFrame(LoadingSpin& spin, engine::Transform& transform);
};

}  // namespace mirewind
