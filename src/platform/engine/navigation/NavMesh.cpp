/*
 * Turns triangles into a single-tile Detour navigation mesh and answers queries on it. Build runs
 * Recast's stages in a fixed order, each fed by earlier ones: heightfield, compact heightfield,
 * regions, contours, polygons, detail mesh, then Detour's own data. A failing stage logs its name
 * and yields null, while the owning pointers free what was made so far. The queries share one
 * dtNavMeshQuery and one filter that admits polygons flagged walkable. FindNearest supplies the
 * polygon reference that FindPath and MoveAlongSurface start from.
 */
#include "platform/engine/navigation/NavMesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/trigonometric.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/engine/Log.h"

namespace mirewind::engine {

namespace {

// Recast reports through its context; errors and warnings reach the engine's log.
class BuildContext : public rcContext {
  public:
    BuildContext() : rcContext(true) {}

    bool logged = false;

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Progress messages leave `logged` alone, so BuildLogged answers only for warnings and
        // errors.
        if (category == RC_LOG_PROGRESS)
            return;
        logged = true;
        const std::string text(msg, static_cast<size_t>(len > 0 ? len : 0));
        if (category == RC_LOG_ERROR)
            Log::Error("navigation: {}", text);
        else
            Log::Warning("navigation: {}", text);
    }
};

// Recast objects must go back through the free function of their own type; the pointer's type
// picks the overload.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// Build sets this bit on polygons and filter_ demands it, so both sides must use the same one.
constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxPathPolygons = 1024;
constexpr int kMaxCorners = 256;
constexpr int kMaxVisited = 32;
constexpr int kVertsPerPolygon = 6;

std::nullptr_t Failed(const char* stage) {
    Log::Error("navigation: the mesh could not be built ({})", stage);
    return nullptr;
}

}  // namespace

void NavMesh::Free::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}

void NavMesh::Free::operator()(dtNavMeshQuery* query) const {
    dtFreeNavMeshQuery(query);
}

NavMesh::~NavMesh() {
    // The query refers to the mesh; it goes first.
    query_.reset();
    mesh_.reset();
}

std::unique_ptr<NavMesh> NavMesh::Build(const Input& input, const NavMeshBuildSettings& settings) {
    const int vertexCount = static_cast<int>(input.vertices.size());
    // Whole triangles only: 7 indices make 2 triangles and the last index is ignored.
    const int triangleCount = static_cast<int>(input.triangles.size() / 3);
    if (triangleCount == 0) {
        Log::Warning("navigation: no geometry to build a navigation mesh from");
        return nullptr;
    }

    rcConfig cfg{};
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.maxSlope;
    // Recast wants these in whole cells, rounded to the cautious side: height and radius up, climb
    // down. With cells 0.5 high, a height of 1.7 gives 3.4 and so 4 cells, while a climb of 0.9
    // gives 1.8 and so 1 cell.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // The setting is the side of a square in cells and Recast takes its area: 8 becomes 64 cells.
    cfg.minRegionArea = settings.minRegionSize * settings.minRegionSize;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kVertsPerPolygon;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;

    const float* verts = glm::value_ptr(input.vertices.front());
    rcCalcBounds(verts, vertexCount, cfg.bmin, cfg.bmax);
    // This must come before the grid size, because an infinite bound has no meaningful cell count.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(cfg.bmin[i]) || !std::isfinite(cfg.bmax[i])) {
            Log::Error("navigation: the geometry has coordinates that are not finite");
            return nullptr;
        }
    }
    // The count is made in double, since the product could overflow an int. 1000 by 1000 units at
    // a cell size of 0.25 make 4000 by 4000, or 16 million cells, and this is checked before the
    // heightfield is allocated.
    const double width = std::ceil((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs);
    const double depth = std::ceil((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs);
    if (width * depth > static_cast<double>(settings.maxGridCells)) {
        Log::Error(
            "navigation: the geometry spans {:.0f} by {:.0f} cells, more than the {} a mesh "
            "may have; no navigation mesh",
            width, depth, settings.maxGridCells);
        return nullptr;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    BuildContext ctx;
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return Failed("heightfield");

    // Walkable triangles of a gentle enough slope carry surface; the rest only block.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
    // The cosine of the steepest slope is the least upward part a unit normal may have: 60 degrees
    // gives 0.5.
    const float minUp = std::cos(glm::radians(cfg.walkableSlopeAngle));
    for (int t = 0; t < triangleCount; ++t) {
        const size_t i = static_cast<size_t>(t);
        // A triangle past the end of `walkable` counts as allowed, so an empty list lets slope
        // alone decide.
        if (i < input.walkable.size() && !input.walkable[i])
            continue;
        const glm::vec3& a = input.vertices[static_cast<size_t>(input.triangles[i * 3])];
        const glm::vec3& b = input.vertices[static_cast<size_t>(input.triangles[i * 3 + 1])];
        const glm::vec3& c = input.vertices[static_cast<size_t>(input.triangles[i * 3 + 2])];
        glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // Winding matters: a triangle wound the other way has a normal pointing down and stays
        // unwalkable, as a ceiling does. One with no area has no normal, and the length test also
        // avoids dividing by zero.
        if (len > 0.0f && n.y / len > minUp)
            areas[i] = RC_WALKABLE_AREA;
    }
    if (!rcRasterizeTriangles(&ctx, verts, vertexCount, input.triangles.data(), areas.data(),
                              triangleCount, *solid, cfg.walkableClimb))
        return Failed("rasterising");
    // The order counts. The first filter can add walkable spans, such as a kerb low enough to step
    // on; the next two then take away ledges and places too low to stand in, including any just
    // added.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return Failed("compact heightfield");
    // The compact heightfield has its own copy of the spans, so the larger structure can go before
    // the remaining stages allocate.
    solid.reset();
    // Shrinking the surface by the agent's radius lets every later query treat the agent as a
    // point. It has to happen before regions are formed, as they are cut from what is left
    // walkable.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return Failed("erosion");
    // Regions grow from the distance field, so it comes first. The border size is 0 because the
    // mesh is one tile with no neighbours.
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Failed("regions");

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return Failed("contours");
    RecastPtr<rcPolyMesh> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return Failed("polygons");
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *chf, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail))
        return Failed("detail mesh");

    // An empty result is not a failed stage: all surfaces may be too steep, too low or too narrow
    // after erosion. It gets a warning of its own.
    if (polys->npolys == 0) {
        Log::Warning("navigation: the geometry has no walkable surface an agent fits on");
        return nullptr;
    }
    // Vertex indices are 16 bits wide and 0xffff is kept as the null index.
    if (polys->nverts >= 0xffff)
        return Failed("more vertices than one mesh may hold");
    // Recast leaves the flags for the caller to fill; a polygon left at 0 would be rejected by the
    // filter in every query.
    for (int i = 0; i < polys->npolys; ++i)
        polys->flags[i] = polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // These three are in world units, unlike the cell counts of the same names in `cfg`.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return Failed("mesh data");

    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->settings_ = settings;
    mesh->mesh_.reset(dtAllocNavMesh());
    // DT_TILE_FREE_DATA hands `data` to the mesh only once init succeeds; on failure it still
    // belongs here and is freed by hand.
    if (!mesh->mesh_ || dtStatusFailed(mesh->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return Failed("mesh");
    }
    mesh->query_.reset(dtAllocNavMeshQuery());
    // 2048 is the number of search nodes. A search that uses them up ends with the best corridor
    // found so far, which FindPath reports as partial.
    if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_.get(), 2048)))
        return Failed("query");
    mesh->filter_.setIncludeFlags(kWalkableFlag);
    mesh->filter_.setExcludeFlags(0);
    mesh->polygonCount_ = polys->npolys;
    mesh->buildLogged_ = ctx.logged;
    return mesh;
}

std::optional<NavMeshPoint> NavMesh::FindNearest(const glm::vec3& point,
                                                 const glm::vec3& halfExtents) const {
    // The same bits ask the same question (a comparison of floats would take -0 for 0).
    if (lastNearest_.valid && std::memcmp(&lastNearest_.point, &point, sizeof point) == 0 &&
        std::memcmp(&lastNearest_.halfExtents, &halfExtents, sizeof halfExtents) == 0)
        return lastNearest_.found;
    // The entry is filled as "nothing found" before the query runs, so a miss is remembered like a
    // hit. This const method writes shared state: calls on one mesh must not overlap between
    // threads.
    lastNearest_.valid = true;
    lastNearest_.point = point;
    lastNearest_.halfExtents = halfExtents;
    lastNearest_.found.reset();
    NavMeshPoint found;
    float nearest[3];
    // Detour reports success with polygon 0 when the box holds no polygon, so the status alone is
    // not enough.
    if (dtStatusFailed(query_->findNearestPoly(glm::value_ptr(point), glm::value_ptr(halfExtents),
                                               &filter_, &found.polygon, nearest)) ||
        found.polygon == 0)
        return std::nullopt;
    found.position = glm::make_vec3(nearest);
    lastNearest_.found = found;
    return found;
}

NavMeshPath NavMesh::FindPath(const NavMeshPoint& from, const NavMeshPoint& to) const {
    NavMeshPath path;
    FindPath(from, to, path);
    return path;
}

void NavMesh::FindPath(const NavMeshPoint& from, const NavMeshPoint& to, NavMeshPath& path) const {
    // Every early return below leaves this state: no corners and Invalid.
    path.corners.clear();
    path.status = NavMeshPathStatus::Invalid;
    std::array<dtPolyRef, kMaxPathPolygons> corridor;
    int count = 0;
    // The first of two steps finds a corridor of neighbouring polygons; findStraightPath then
    // pulls it tight into corner points. If `to` cannot be reached, the corridor leads to the
    // polygon closest to it.
    const dtStatus status = query_->findPath(
        from.polygon, to.polygon, glm::value_ptr(from.position), glm::value_ptr(to.position),
        &filter_, corridor.data(), &count, kMaxPathPolygons);
    if (dtStatusFailed(status) || count == 0)
        return;
    glm::vec3 end = to.position;
    const bool reached = corridor[static_cast<size_t>(count - 1)] == to.polygon;
    // `to` lies outside a corridor that stops short, so the path ends at the point of the last
    // polygon closest to it. If that lookup fails, `to` stays as the end.
    if (!reached) {
        float closest[3];
        if (dtStatusSucceed(query_->closestPointOnPoly(corridor[static_cast<size_t>(count - 1)],
                                                       glm::value_ptr(to.position), closest,
                                                       nullptr)))
            end = glm::make_vec3(closest);
    }
    std::array<float, kMaxCorners * 3> straight;
    int corners = 0;
    if (dtStatusFailed(query_->findStraightPath(glm::value_ptr(from.position), glm::value_ptr(end),
                                                corridor.data(), count, straight.data(), nullptr,
                                                nullptr, &corners, kMaxCorners)) ||
        corners == 0)
        return;
    for (int i = 0; i < corners; ++i)
        path.corners.push_back(glm::make_vec3(&straight[static_cast<size_t>(i) * 3]));
    // A corridor cut off at kMaxPathPolygons carries DT_BUFFER_TOO_SMALL and counts as partial
    // too.
    path.status = reached && !dtStatusDetail(status, DT_BUFFER_TOO_SMALL)
                      ? NavMeshPathStatus::Complete
                      : NavMeshPathStatus::Partial;
}

NavMeshPoint NavMesh::MoveAlongSurface(const NavMeshPoint& from, const glm::vec3& to) const {
    std::array<dtPolyRef, kMaxVisited> visited;
    int count = 0;
    float result[3];
    // Detour slides the point along borders it meets instead of crossing them. A failure, such as
    // a polygon reference that is not valid, leaves the agent at `from`.
    if (dtStatusFailed(query_->moveAlongSurface(from.polygon, glm::value_ptr(from.position),
                                                glm::value_ptr(to), &filter_, result,
                                                visited.data(), &count, kMaxVisited)) ||
        count == 0)
        return from;
    // `visited` lists the polygons in the order they were entered, so the last one becomes the
    // reference for the next step.
    NavMeshPoint moved{glm::make_vec3(result), visited[static_cast<size_t>(count - 1)]};
    // moveAlongSurface does not fit its result to the detail surface, so the height is looked up
    // separately, with the target's height as the fallback.
    float height = 0.0f;
    if (dtStatusSucceed(query_->getPolyHeight(moved.polygon, result, &height)))
        moved.position.y = height;
    else
        moved.position.y = to.y;
    return moved;
}

}  // namespace mirewind::engine
