#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Reflected.h"

namespace mirewind::engine {

// A box of static geometry, in the local space of the object that carries it.
class NavMeshBox : public Reflected {
    MW_REFLECTED(NavMeshBox, Reflected)
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

}  // namespace mirewind::engine
