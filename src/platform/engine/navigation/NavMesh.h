#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/vec3.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/navigation/NavMeshBuildSettings.h"
#include "platform/engine/navigation/NavMeshPath.h"

namespace mirewind::engine {

// A point on the navigation mesh and the polygon it lies in.
struct NavMeshPoint {
    glm::vec3 position{0.0f};
    dtPolyRef polygon = 0;
};

// A navigation mesh built from triangles, with the queries agents need: the nearest point on
// the mesh, a path between two points, a step along the surface.
class NavMesh {
  public:
    struct Input {
        std::vector<glm::vec3> vertices;
        // Three vertex indices per triangle.
        std::vector<int> triangles;
        // Per triangle: whether it may carry walkable surface (where its slope allows).
        std::vector<bool> walkable;
    };

    // Nullptr, after logging why, when the input yields no walkable surface or cannot be built.
    static std::unique_ptr<NavMesh> Build(const Input& input, const NavMeshBuildSettings& settings);
    // A mesh from the data of one built before (Data()), as a bundle keeps it; nullptr, with
    // `error` set, when the bytes are not such data or do not hold together.
    static std::unique_ptr<NavMesh> FromData(std::string_view data,
                                             const NavMeshBuildSettings& settings,
                                             std::string* error);
    // The name a mesh built from `input` with `settings` is kept under: a hash of both, so
    // that a kept mesh is only ever taken for the very geometry it was built from.
    static std::string BakedName(const Input& input, const NavMeshBuildSettings& settings);

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The point of the mesh nearest `point` within a box of `halfExtents` around it.
    std::optional<NavMeshPoint> FindNearest(const glm::vec3& point,
                                            const glm::vec3& halfExtents) const;
    // The shortest path over the mesh; partial when `to` cannot be reached from `from`.
    NavMeshPath FindPath(const NavMeshPoint& from, const NavMeshPoint& to) const;
    // The same into `path`, whose corners keep their storage for the next path.
    void FindPath(const NavMeshPoint& from, const NavMeshPoint& to, NavMeshPath& path) const;
    // From `from` towards `to` over the surface, stopping at the mesh's border; the height is
    // the surface's.
    NavMeshPoint MoveAlongSurface(const NavMeshPoint& from, const glm::vec3& to) const;

    int PolygonCount() const { return polygonCount_; }
    const NavMeshBuildSettings& BuildSettings() const { return settings_; }
    // Whether building it logged a warning or an error.
    bool BuildLogged() const { return buildLogged_; }
    // The mesh as bytes, for FromData.
    const std::string& Data() const { return data_; }

  private:
    NavMesh() = default;

    struct Free {
        void operator()(dtNavMesh* mesh) const;
        void operator()(dtNavMeshQuery* query) const;
    };

    NavMeshBuildSettings settings_;
    std::unique_ptr<dtNavMesh, Free> mesh_;
    std::unique_ptr<dtNavMeshQuery, Free> query_;
    dtQueryFilter filter_;
    int polygonCount_ = 0;
    bool buildLogged_ = false;
    std::string data_;
    // The last nearest-point query and its answer: a crowd that pursues one target asks the
    // same question once per agent each frame, and the mesh never changes.
    struct Nearest {
        glm::vec3 point{0.0f};
        glm::vec3 halfExtents{0.0f};
        std::optional<NavMeshPoint> found;
        bool valid = false;
    };
    mutable Nearest lastNearest_;
};

}  // namespace mirewind::engine
