#pragma once

#include <glm/vec3.hpp>

#include <vector>

namespace mirewind::engine {

enum class NavMeshPathStatus {
    // The path ends at the destination.
    Complete,
    // The destination cannot be reached; the path ends at the nearest point that can.
    Partial,
    // No path.
    Invalid
};

// A path over the navigation mesh: its corners from the start to the end, both included.
struct NavMeshPath {
    std::vector<glm::vec3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;

    float Length() const;
};

}  // namespace mirewind::engine
