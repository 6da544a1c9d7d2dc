#pragma once

namespace mirewind::engine {

class Settings;

// How the navigation mesh is cut out of the geometry, in world units and degrees. Every agent
// is the size given here; the mesh keeps its radius away from walls and ledges.
struct NavMeshBuildSettings {
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float maxSlope = 45.0f;
    // Walkable patches smaller than this many cells (each side) are dropped as noise.
    int minRegionSize = 2;
    // A larger grid is refused: geometry that spans kilometres would take gigabytes.
    int maxGridCells = 4 * 1024 * 1024;

    // The defaults above, overridden by "navigation.cellSize", "navigation.agentRadius", ...
    // Values that are not positive keep their default.
    static NavMeshBuildSettings FromSettings(const Settings& settings);
};

}  // namespace mirewind::engine
