#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/navigation/NavMeshBox.h"

namespace mirewind::engine {

// Static geometry the navigation mesh is built from: boxes placed by the object's transform.
// Walkable geometry gives floors and ramps where its slope allows; geometry that is not
// walkable only blocks (walls, furniture whose tops nobody should stand on). The mesh is
// rebuilt when geometry is enabled, disabled or destroyed; moving a geometry object after the
// build changes nothing until NavigationSystem::MarkDirty.
class NavMeshGeometry : public Component {
    MW_REFLECTED(NavMeshGeometry, Component)
  public:
    std::vector<NavMeshBox> boxes;
    bool walkable = true;

    // Appends the world-space triangles of every box, wound so their normals face outwards.
    // A box whose size is not finite and positive on every axis is skipped with a warning.
    void CollectTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& triangles) const;

  protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace mirewind::engine
