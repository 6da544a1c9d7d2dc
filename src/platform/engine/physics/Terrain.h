#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace mirewind::engine {

// The ground of a scene as a grid of heights. The grid starts at the object's position and
// spans `size.x` along its X axis and `size.z` along its Z axis; `heights` holds
// `heightmapResolution` rows (along Z) of as many samples (along X), each from 0 to 1 of
// `size.y`. No heights at all is flat ground. A HeightfieldCollider on the same object
// makes it solid.
class Terrain : public Component {
    MW_REFLECTED(Terrain, Component)
  public:
    glm::vec3 size{100.0f, 30.0f, 100.0f};
    int heightmapResolution = 33;
    std::vector<float> heights;

    // Replaces the grid; colliders built from it follow.
    void SetHeights(int resolution, std::vector<float> samples);
    // Rises with every SetHeights.
    std::uint64_t Revision() const { return revision_; }

    // Why the fields make no grid, or "" when they do; reads every sample.
    std::string Problem() const;
    // Whether the resolution, the number of heights and the size fit together.
    bool Shaped() const;
    // The sample at column x (along X), row z (along Z), in units above the object; 0 when
    // the heights do not fit the resolution.
    float Sample(int x, int z) const;
    // The world height of the ground under or over `worldPosition`, on the surface the
    // collider has; off the grid, the height at its nearest edge. A grid that does not fit
    // together, or a sample that is not a number there, gives the object's own height.
    float HeightAt(const glm::vec3& worldPosition) const;

  private:
    std::uint64_t revision_ = 0;
};

}  // namespace mirewind::engine
