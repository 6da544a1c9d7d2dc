/*
 * Holds the ground as a grid of heights and answers world heights from it. Shaped is the cheap
 * test HeightAt makes on each call; Problem also scans the samples and puts the first fault it
 * finds into words. Sample reads one grid point in units of height, and HeightAt blends three of
 * them across the triangle at the asked position.
 */
#include "platform/engine/physics/Terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"

namespace mirewind::engine {

namespace {
// Large enough for any ground a phone draws; a bigger grid in scene data is a mistake.
constexpr int kMaxResolution = 4097;
}  // namespace

MW_REGISTER(Terrain) {
    type.Field("size", &Terrain::size)
        .Field("heightmapResolution", &Terrain::heightmapResolution)
        .Field("heights", &Terrain::heights);
}

// Nothing is checked here: a grid that does not fit is stored as it is, and Shaped and Problem
// tell of it later.
void Terrain::SetHeights(int resolution, std::vector<float> samples) {
    heightmapResolution = resolution;
    heights = std::move(samples);
    // Only this raises the revision; writing the public fields directly leaves it unchanged.
    ++revision_;
}

bool Terrain::Shaped() const {
    return heightmapResolution >= 2 && heightmapResolution <= kMaxResolution &&
           (heights.empty() ||
            heights.size() == static_cast<size_t>(heightmapResolution) * heightmapResolution) &&
           std::isfinite(size.x + size.y + size.z) && size.x > 0.0f && size.z > 0.0f;
}

std::string Terrain::Problem() const {
    if (heightmapResolution < 2 || heightmapResolution > kMaxResolution)
        return "heightmapResolution " + std::to_string(heightmapResolution) + " is not from 2 to " +
               std::to_string(kMaxResolution);
    const size_t want = static_cast<size_t>(heightmapResolution) * heightmapResolution;
    if (!heights.empty() && heights.size() != want)
        return std::to_string(heights.size()) + " heights for a resolution of " +
               std::to_string(heightmapResolution) + " (needs " + std::to_string(want) + ")";
    if (!std::isfinite(size.x + size.y + size.z) || size.x <= 0.0f || size.z <= 0.0f)
        return "its size must be finite, with a width and a length above 0";
    if (std::any_of(heights.begin(), heights.end(), [](float h) { return !std::isfinite(h); }))
        return "its heights must be finite";
    return {};
}

float Terrain::Sample(int x, int z) const {
    const int n = heightmapResolution;
    // The cast widens the product before it can overflow int. Empty heights also end here, which
    // is what makes the ground flat.
    if (n < 1 || heights.size() != static_cast<size_t>(n) * n)
        return 0.0f;
    x = std::clamp(x, 0, n - 1);
    z = std::clamp(z, 0, n - 1);
    return heights[static_cast<size_t>(z) * n + x] * size.y;
}

float Terrain::HeightAt(const glm::vec3& worldPosition) const {
    const Transform& t = transform();
    if (!Shaped())
        return t.Position().y;
    glm::vec3 local = t.InverseTransformPoint(worldPosition);
    const float cells = static_cast<float>(heightmapResolution - 1);
    // Clamping moves a position off the grid to its nearest edge. With size.x 100 and 33 samples,
    // local.x 25 gives gx 8 and local.x 130 gives gx 32.
    const float gx = std::clamp(local.x / size.x, 0.0f, 1.0f) * cells;
    const float gz = std::clamp(local.z / size.z, 0.0f, 1.0f) * cells;
    // At the far edge gx is 32, so the cell is held at 31 and fx becomes 1; x0 + 1 is then still a
    // real column.
    const int x0 = std::min(static_cast<int>(gx), heightmapResolution - 2);
    const int z0 = std::min(static_cast<int>(gz), heightmapResolution - 2);
    // Place within the cell, from 0 to 1 on each axis. With fx 0.25 and fz 0.5 the sum is 0.75, so
    // the triangle at corner (x0, z0) is used.
    const float fx = gx - static_cast<float>(x0);
    const float fz = gz - static_cast<float>(z0);
    // Each cell is two triangles split from (x+1, z) to (x, z+1), as the collider has them.
    const float h = fx + fz <= 1.0f
                        ? Sample(x0, z0) + (Sample(x0 + 1, z0) - Sample(x0, z0)) * fx +
                              (Sample(x0, z0 + 1) - Sample(x0, z0)) * fz
                        : Sample(x0 + 1, z0 + 1) +
                              (Sample(x0, z0 + 1) - Sample(x0 + 1, z0 + 1)) * (1.0f - fx) +
                              (Sample(x0 + 1, z0) - Sample(x0 + 1, z0 + 1)) * (1.0f - fz);
    const float world = t.TransformPoint({local.x, h, local.z}).y;
    // Shaped does not look at the samples, so a NaN or infinite one shows up only here.
    return std::isfinite(world) ? world : t.Position().y;
}

}  // namespace mirewind::engine
