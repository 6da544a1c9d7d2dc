/*
 * Turns boxes placed by an object's transform into world-space triangles for the navigation mesh
 * build. CollectTriangles only appends, so the geometry of many components can share one vertex
 * list and one index list. It makes eight corners per usable box and two triangles per face, each
 * wound outwards. Enabling or disabling the component only marks the mesh dirty; the collecting
 * happens at the next rebuild.
 */
#include "platform/engine/navigation/NavMeshGeometry.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <array>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/navigation/NavigationSystem.h"

namespace mirewind::engine {

MW_REGISTER(NavMeshGeometry) {
    type.Field("boxes", &NavMeshGeometry::boxes).Field("walkable", &NavMeshGeometry::walkable);
}

namespace {

// A size of zero on one axis is refused as well, since the box would be flat and have no inside to
// wind its faces against.
bool UsableSize(const glm::vec3& size) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(size[i]) || !(size[i] > 0.0f))
            return false;
    return true;
}

// Faces of the unit cube by corner index (bit 0: +x, bit 1: +y, bit 2: +z).
constexpr std::array<std::array<int, 4>, 6> kFaces = {{
    {0, 2, 6, 4},  // -x
    {1, 5, 7, 3},  // +x
    {0, 4, 5, 1},  // -y
    {2, 3, 7, 6},  // +y
    {0, 1, 3, 2},  // -z
    {4, 6, 7, 5},  // +z
}};

}  // namespace

void NavMeshGeometry::CollectTriangles(std::vector<glm::vec3>& vertices,
                                       std::vector<int>& triangles) const {
    const glm::mat4 toWorld = transform().LocalToWorld();
    for (size_t b = 0; b < boxes.size(); ++b) {
        const NavMeshBox& box = boxes[b];
        if (!UsableSize(box.size)) {
            Log::Warning(
                "NavMeshGeometry on \"{}\": box {} has a size that is not positive; "
                "it is left out of the navigation mesh",
                gameObject().Path(), b);
            continue;
        }
        // Indices count from the start of the shared list, so the base is taken before this box
        // adds its corners.
        const int base = static_cast<int>(vertices.size());
        std::array<glm::vec3, 8> corners;
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose the sides: i = 5 (binary 101) gives +x, -y, +z.
            glm::vec3 local =
                box.center + box.size * glm::vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                                  (i & 4) ? 0.5f : -0.5f);
            corners[static_cast<size_t>(i)] = glm::vec3(toWorld * glm::vec4(local, 1.0f));
            vertices.push_back(corners[static_cast<size_t>(i)]);
        }
        // The mean of the transformed corners is the box's centre in world space, the reference
        // for which way is out.
        glm::vec3 middle(0.0f);
        for (const auto& c : corners)
            middle += c;
        middle /= 8.0f;
        for (const auto& face : kFaces) {
            for (const auto& tri : {std::array<int, 3>{face[0], face[1], face[2]},
                                    std::array<int, 3>{face[0], face[2], face[3]}}) {
                const glm::vec3& a = corners[static_cast<size_t>(tri[0])];
                const glm::vec3& c1 = corners[static_cast<size_t>(tri[1])];
                const glm::vec3& c2 = corners[static_cast<size_t>(tri[2])];
                // The object's transform may mirror the box; winding follows the outside.
                const bool outwards = glm::dot(glm::cross(c1 - a, c2 - a), a - middle) >= 0.0f;
                // Swapping the last two indices turns a triangle over. For an unmoved unit cube
                // the first -x triangle is 0, 2, 6; its cross product is (1, 0, 0) and a - middle
                // is (-0.5, -0.5, -0.5), so the dot is -0.5 and it is stored as 0, 6, 2.
                triangles.push_back(base + tri[0]);
                triangles.push_back(base + (outwards ? tri[1] : tri[2]));
                triangles.push_back(base + (outwards ? tri[2] : tri[1]));
            }
        }
    }
}

void NavMeshGeometry::OnEnabled() {
    runtime().Service<NavigationSystem>().MarkDirty();
}

void NavMeshGeometry::OnDisabled() {
    // Without a navigation service there is no mesh to invalidate, so a null result is passed
    // over.
    if (auto* navigation = runtime().FindService<NavigationSystem>())
        navigation->MarkDirty();
}

}  // namespace mirewind::engine
