/*
 * Turns triangle geometry into a walkable navigation mesh and answers position and path questions
 * on it. A mesh is either built from geometry through the Recast stages or restored from a saved
 * tile, whose offsets and indices are checked before Detour gets it. Both ways end with the same
 * three things: a copy of the tile's bytes, a Detour mesh that owns its own tile, and a query with
 * a filter for the walkable flag. A name hashed from the input and settings identifies a baked
 * result. The queries need a finished mesh, and a nearest point supplies the polygon that paths
 * and moves start from.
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
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/bundle/Sha256.h"

namespace mirewind::engine {

namespace {

// Recast reports through its context; errors and warnings reach the engine's log.
class BuildContext : public rcContext {
  public:
    // True turns on Recast's logging and timers; with logging off, doLog would not be called.
    BuildContext() : rcContext(true) {}

    // Set by a warning or an error but not by progress messages. Build copies it into the finished
    // mesh, so a mesh that was built with complaints can be told from a quiet one.
    bool logged = false;

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS)
            return;
        logged = true;
        // The text is taken by its length, and a negative length becomes an empty message instead
        // of a huge size_t.
        const std::string text(msg, static_cast<size_t>(len > 0 ? len : 0));
        if (category == RC_LOG_ERROR)
            Log::Error("navigation: {}", text);
        else
            Log::Warning("navigation: {}", text);
    }
};

// Recast objects have to go back through the free function of their own type, not through delete.
// One overload per type lets a single deleter serve them all, and every early return in Build then
// releases what the stages before it made.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// Build writes this bit into the polygons and both makers set the filter to include it, so the two
// have to agree. The flag is stored in saved tiles too: with another value here, tiles baked
// earlier would hold polygons the filter turns away.
constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxPathPolygons = 1024;
constexpr int kMaxCorners = 256;
constexpr int kMaxVisited = 32;
// Detour's limit is DT_VERTS_PER_POLYGON, which is also the most TileHoldsTogether accepts for a
// polygon.
constexpr int kVertsPerPolygon = 6;

// Returns a null pointer so that a stage in Build can log and leave in one statement; the value
// converts to an empty unique_ptr.
std::nullptr_t Failed(const char* stage) {
    Log::Error("navigation: the mesh could not be built ({})", stage);
    return nullptr;
}

}  // namespace

// Detour allocates with its own allocator, so its objects are released by its own functions.
// Freeing the mesh also frees a tile it was given with DT_TILE_FREE_DATA.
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

// Runs the Recast stages in their fixed order, each reading what the one before made: voxels,
// walkable spans, regions, contours, polygons, detail heights, then Detour's tile. Gives null,
// after logging why, when any step fails or nothing walkable is left. Triangles are triples of
// vertex indices; the indices are used as they come, so they must lie within the vertices.
std::unique_ptr<NavMesh> NavMesh::Build(const Input& input, const NavMeshBuildSettings& settings) {
    const int vertexCount = static_cast<int>(input.vertices.size());
    const int triangleCount = static_cast<int>(input.triangles.size() / 3);
    if (triangleCount == 0) {
        Log::Warning("navigation: no geometry to build a navigation mesh from");
        return nullptr;
    }

    rcConfig cfg{};
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.maxSlope;
    // Sizes in world units become whole cells, rounded so the agent never gets more room than it
    // has: height and radius up, climb down. With cells of 0.25, a height of 1.8 gives 7.2 and so
    // 8 cells, a radius of 0.6 gives 2.4 and so 3, and a climb of 0.4 gives 1.6 and so 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
    // Edge length is counted in cells, so dividing by the cell size keeps it at about 12 world
    // units: 48 cells of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // An area in cells, made from the side of a square: a setting of 8 drops isolated regions
    // under 64 cells.
    cfg.minRegionArea = settings.minRegionSize * settings.minRegionSize;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kVertsPerPolygon;
    // Unlike the edge length, the two detail values are in world units, hence multiplied by the
    // cell size and not divided.
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;

    const float* verts = glm::value_ptr(input.vertices.front());
    rcCalcBounds(verts, vertexCount, cfg.bmin, cfg.bmax);
    // One NaN or infinite coordinate can spoil the bounds, and the grid size computed from them
    // would then mean nothing.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(cfg.bmin[i]) || !std::isfinite(cfg.bmax[i])) {
            Log::Error("navigation: the geometry has coordinates that are not finite");
            return nullptr;
        }
    }
    // The cell count is worked out in double before rcCalcGridSize turns the sides into int. Two
    // sides of 100000 cells make 10 billion, which an int product could not hold, and the limit is
    // applied before any memory is taken for the grid.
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
    // The upward part of a unit normal is the cosine of the slope, so a steeper face has a smaller
    // one. At a limit of 45 degrees minUp is about 0.707: a 30 degree slope (0.866) passes, a 60
    // degree one (0.5) does not.
    const float minUp = std::cos(glm::radians(cfg.walkableSlopeAngle));
    for (int t = 0; t < triangleCount; ++t) {
        const size_t i = static_cast<size_t>(t);
        // A triangle beyond the end of the walkable list counts as walkable, so an empty list lets
        // every triangle be judged by its slope alone.
        if (i < input.walkable.size() && !input.walkable[i])
            continue;
        const glm::vec3& a = input.vertices[static_cast<size_t>(input.triangles[i * 3])];
        const glm::vec3& b = input.vertices[static_cast<size_t>(input.triangles[i * 3 + 1])];
        const glm::vec3& c = input.vertices[static_cast<size_t>(input.triangles[i * 3 + 2])];
        // The winding matters: a floor wound the other way has a normal pointing down, fails the
        // test below and only blocks. A triangle without area has length 0 and is left out before
        // the division.
        glm::vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len > 0.0f && n.y / len > minUp)
            areas[i] = RC_WALKABLE_AREA;
    }
    if (!rcRasterizeTriangles(&ctx, verts, vertexCount, input.triangles.data(), areas.data(),
                              triangleCount, *solid, cfg.walkableClimb))
        return Failed("rasterising");
    // The filters run in this order on purpose. The first makes low obstacles within a climb of
    // walkable ground walkable, even ones marked as blocking above; the next two then take away
    // ledges and places too low to stand in, including any the first has just opened.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return Failed("compact heightfield");
    // The compact form holds all that the later stages read, so the voxels are freed before more
    // memory is needed.
    solid.reset();
    // Shrinks the surface by the agent's radius from walls and drops. Paths can afterwards treat
    // the agent as a point, since a position on the mesh already leaves room around it.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return Failed("erosion");
    // The regions are grown from the distance field, so it has to be built first. The border is 0
    // because the mesh is a single tile with no neighbours to meet.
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

    // An empty result is a property of the geometry, not a failed stage, so it is a warning.
    // Detour would refuse to make a tile without polygons.
    if (polys->npolys == 0) {
        Log::Warning("navigation: the geometry has no walkable surface an agent fits on");
        return nullptr;
    }
    // Vertices are named by 16-bit numbers, and 0xffff is kept to mean no vertex.
    if (polys->nverts >= 0xffff)
        return Failed("more vertices than one mesh may hold");
    // Recast leaves the flags for the caller to fill. A polygon left at 0 shares no bit with the
    // filter and would not be found or crossed.
    for (int i = 0; i < polys->npolys; ++i)
        polys->flags[i] = polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    // Zeroing the whole struct also leaves the count of off-mesh connections at 0, which
    // TileHoldsTogether requires when the tile is read back.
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
    // Detour takes the agent in world units, so these come from the settings and not from the cell
    // counts in cfg.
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

    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->settings_ = settings;
    // Copied before init, because adding the tile to a mesh writes links into its bytes. The copy
    // stays as created and can be given to FromData.
    mesh->data_.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(dataSize));
    mesh->mesh_.reset(dtAllocNavMesh());
    if (!mesh->mesh_ || dtStatusFailed(mesh->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        // The mesh takes over the data only when init succeeds; until then it has to be freed
        // here. After this point the mesh frees it, also when the query below fails.
        dtFree(data);
        return Failed("mesh");
    }
    mesh->query_.reset(dtAllocNavMeshQuery());
    // The second number is the most search nodes one query may use. A search that runs out of them
    // gives the part it found, which FindPath reports as Partial.
    if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_.get(), 2048)))
        return Failed("query");
    mesh->filter_.setIncludeFlags(kWalkableFlag);
    mesh->filter_.setExcludeFlags(0);
    mesh->polygonCount_ = polys->npolys;
    mesh->buildLogged_ = ctx.logged;
    return mesh;
}

namespace {

// Whether the bytes are one tile of Detour's data whose parts all lie within it and whose
// indices stay in range: the mesh reads them without checks of its own.
bool TileHoldsTogether(std::string_view data, std::string& error) {
    if (data.size() < sizeof(dtMeshHeader)) {
        error = "shorter than a mesh header";
        return false;
    }
    // Copied out instead of read in place: a string_view promises no alignment. The polygons,
    // details and tree nodes below are read the same way.
    dtMeshHeader header;
    std::memcpy(&header, data.data(), sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION) {
        error = "not navigation mesh data of this version";
        return false;
    }
    // The engine builds one tile, at the origin of the tile grid.
    if (header.x != 0 || header.y != 0 || header.layer != 0) {
        error = "a tile placed where the engine puts none";
        return false;
    }
    const int counts[] = {header.vertCount,       header.polyCount,       header.maxLinkCount,
                          header.detailMeshCount, header.detailVertCount, header.detailTriCount,
                          header.bvNodeCount,     header.offMeshConCount};
    // Refusing negative counts keeps the conversions to 64 bits below from turning them into huge
    // numbers, and the upper bound keeps the sum of all parts far from overflowing.
    for (int count : counts)
        if (count < 0 || count > (1 << 24)) {
            error = "a count out of range";
            return false;
        }
    // Rounds up to a multiple of 4, as Detour pads its parts: 5 becomes 8, and 8 stays 8.
    auto align = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; };
    const std::uint64_t size =
        align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * std::uint64_t(header.vertCount)) +
        align(sizeof(dtPoly) * std::uint64_t(header.polyCount)) +
        align(sizeof(dtLink) * std::uint64_t(header.maxLinkCount)) +
        align(sizeof(dtPolyDetail) * std::uint64_t(header.detailMeshCount)) +
        align(sizeof(float) * 3 * std::uint64_t(header.detailVertCount)) +
        align(4 * std::uint64_t(header.detailTriCount)) +
        align(sizeof(dtBVNode) * std::uint64_t(header.bvNodeCount)) +
        align(sizeof(dtOffMeshConnection) * std::uint64_t(header.offMeshConCount));
    // The sum has to match exactly, so both cut-off data and trailing bytes are refused. The reads
    // below depend on it: each part's start is found by adding up the sizes of those before it.
    if (size != data.size()) {
        error = "its parts do not add up to its size";
        return false;
    }
    // With one detail record per polygon, the same index can be used for both in the loops below.
    if (header.offMeshConCount != 0 || header.detailMeshCount != header.polyCount ||
        header.offMeshBase != header.polyCount) {
        error = "parts this engine does not make";
        return false;
    }
    const char* at = data.data() + align(sizeof(dtMeshHeader)) +
                     align(sizeof(float) * 3 * std::uint64_t(header.vertCount));
    for (int i = 0; i < header.polyCount; ++i) {
        dtPoly poly;
        std::memcpy(&poly, at + sizeof(dtPoly) * static_cast<size_t>(i), sizeof poly);
        // Checked before the corners are read, since the count bounds the walk through the
        // polygon's fixed arrays.
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) {
            error = "a polygon with too few or too many corners";
            return false;
        }
        for (int v = 0; v < poly.vertCount; ++v) {
            // A neighbour is stored as its index plus 1, with 0 for none. Of 10 polygons the last
            // is therefore named by 10, which is why a value equal to the count passes.
            // DT_EXT_LINK marks an edge to another tile and carries no index.
            const unsigned short next = poly.neis[v];
            if (poly.verts[v] >= header.vertCount ||
                (next != 0 && !(next & DT_EXT_LINK) && next > header.polyCount)) {
                error = "a polygon names a corner or neighbour it does not have";
                return false;
            }
        }
    }
    // The links are stepped over unread, as Detour sets up that list itself when the tile is
    // added.
    const char* details = at + align(sizeof(dtPoly) * std::uint64_t(header.polyCount)) +
                          align(sizeof(dtLink) * std::uint64_t(header.maxLinkCount));
    for (int i = 0; i < header.detailMeshCount; ++i) {
        dtPolyDetail detail;
        std::memcpy(&detail, details + sizeof(dtPolyDetail) * static_cast<size_t>(i),
                    sizeof detail);
        // Added in 64 bits: in 32 bits a base of 0xffffffff plus 1 would wrap to 0 and pass.
        if (std::uint64_t(detail.vertBase) + detail.vertCount >
                std::uint64_t(header.detailVertCount) ||
            std::uint64_t(detail.triBase) + detail.triCount >
                std::uint64_t(header.detailTriCount)) {
            error = "a polygon's detail lies outside the data";
            return false;
        }
    }
    const char* tris = details +
                       align(sizeof(dtPolyDetail) * std::uint64_t(header.detailMeshCount)) +
                       align(sizeof(float) * 3 * std::uint64_t(header.detailVertCount));
    // A separate pass, since it reads triangles through the ranges the loop above has confirmed.
    for (int i = 0; i < header.detailMeshCount; ++i) {
        dtPolyDetail detail;
        std::memcpy(&detail, details + sizeof(dtPolyDetail) * static_cast<size_t>(i),
                    sizeof detail);
        dtPoly poly;
        std::memcpy(&poly, at + sizeof(dtPoly) * static_cast<size_t>(i), sizeof poly);
        for (unsigned t = 0; t < detail.triCount; ++t)
            for (int k = 0; k < 3; ++k) {
                const auto index =
                    static_cast<unsigned char>(tris[4 * (std::uint64_t(detail.triBase) + t) + k]);
                // Numbers below the polygon's corner count name its own corners, and the rest its
                // extra detail vertices. With 5 corners and 2 extra vertices, 0 to 6 are allowed.
                // The fourth byte of a triangle holds flags, so it is not compared.
                if (index >= poly.vertCount + detail.vertCount) {
                    error = "a detail triangle names a corner it does not have";
                    return false;
                }
            }
    }
    const char* nodes = tris + align(4 * std::uint64_t(header.detailTriCount));
    for (int i = 0; i < header.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, nodes + sizeof(dtBVNode) * static_cast<size_t>(i), sizeof node);
        // A node of 0 or more names a polygon; a negative one says how many nodes to skip when its
        // box is missed. At node 15 of 20 a skip of 5 is the longest allowed: it lands just past
        // the end, which finishes the walk.
        if (node.i >= header.polyCount || (node.i < 0 && -node.i > header.bvNodeCount - i)) {
            error = "a search tree node out of range";
            return false;
        }
    }
    return true;
}

}  // namespace

// Restores a mesh from bytes such as Build keeps in data_. The settings are stored as given and
// not compared with the data, so the caller has to pass those the tile was made with. On failure
// the result is null and, if error is given, it says why.
std::unique_ptr<NavMesh> NavMesh::FromData(std::string_view data,
                                           const NavMeshBuildSettings& settings,
                                           std::string* error) {
    std::string why;
    if (!TileHoldsTogether(data, why)) {
        if (error)
            *error = "navigation mesh data: " + why;
        return nullptr;
    }
    // The mesh keeps and frees its data as Detour allocates it, aligned.
    auto* bytes =
        static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
    if (!bytes) {
        if (error)
            *error = "navigation mesh data: out of memory";
        return nullptr;
    }
    std::memcpy(bytes, data.data(), data.size());
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->settings_ = settings;
    mesh->data_.assign(data.data(), data.size());
    mesh->mesh_.reset(dtAllocNavMesh());
    if (!mesh->mesh_ || dtStatusFailed(mesh->mesh_->init(bytes, static_cast<int>(data.size()),
                                                         DT_TILE_FREE_DATA))) {
        // As in Build, the bytes are still ours when init has not accepted them.
        dtFree(bytes);
        if (error)
            *error = "navigation mesh data: Detour refused it";
        return nullptr;
    }
    mesh->query_.reset(dtAllocNavMeshQuery());
    if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_.get(), 2048))) {
        if (error)
            *error = "navigation mesh data: no query";
        return nullptr;
    }
    mesh->filter_.setIncludeFlags(kWalkableFlag);
    mesh->filter_.setExcludeFlags(0);
    dtMeshHeader header;
    std::memcpy(&header, data.data(), sizeof header);
    mesh->polygonCount_ = header.polyCount;
    return mesh;
}

// Derives a name from the content, so equal input and settings give the same name and a change in
// either gives another. Values that Build fixes itself are not part of it. A new setting that
// affects the mesh must be added here, or meshes that differ would share a name.
std::string NavMesh::BakedName(const Input& input, const NavMeshBuildSettings& settings) {
    Sha256 hash;
    auto add = [&hash](const void* bytes, size_t size) {
        hash.Update(std::string_view(static_cast<const char*>(bytes), size));
    };
    // The counts go in first, so the same run of bytes divided differently between the lists
    // hashes differently.
    const std::uint64_t sizes[] = {input.vertices.size(), input.triangles.size(),
                                   input.walkable.size()};
    add(sizes, sizeof sizes);
    add(input.vertices.data(), input.vertices.size() * sizeof(glm::vec3));
    add(input.triangles.data(), input.triangles.size() * sizeof(int));
    // One character per entry, so the hash does not depend on how the container packs its flags.
    std::string walkable;
    for (bool w : input.walkable)
        walkable.push_back(w ? '1' : '0');
    hash.Update(walkable);
    // Settings are gathered by type instead of hashing the struct, whose padding bytes could
    // differ between equal settings.
    const float numbers[] = {settings.cellSize,    settings.cellHeight, settings.maxSlope,
                             settings.agentHeight, settings.agentClimb, settings.agentRadius};
    add(numbers, sizeof numbers);
    const std::int64_t whole[] = {settings.minRegionSize, settings.maxGridCells};
    add(whole, sizeof whole);
    // Half of the 64 hex digits, 128 bits, keeps the name at 40 characters.
    return "NavMesh-" + hash.FinishHex().substr(0, 32);
}

// Remembers the last question and its answer, so asking again with the same point and box costs no
// search. A miss is remembered as well. The method is const but writes this memory, so calls on
// one mesh must not overlap.
std::optional<NavMeshPoint> NavMesh::FindNearest(const glm::vec3& point,
                                                 const glm::vec3& halfExtents) const {
    // The same bits ask the same question (a comparison of floats would take -0 for 0).
    if (lastNearest_.valid && std::memcmp(&lastNearest_.point, &point, sizeof point) == 0 &&
        std::memcmp(&lastNearest_.halfExtents, &halfExtents, sizeof halfExtents) == 0)
        return lastNearest_.found;
    lastNearest_.valid = true;
    lastNearest_.point = point;
    lastNearest_.halfExtents = halfExtents;
    // Cleared before the search, so the early return below leaves a remembered miss and not the
    // answer to an earlier question.
    lastNearest_.found.reset();
    NavMeshPoint found;
    float nearest[3];
    // Detour reports success with polygon 0 when the box holds no polygon that passes the filter,
    // so the status alone is not enough.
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

// Finds the corridor of polygons first, then the shortest line of corners through it. The path is
// emptied and marked Invalid at the start, so every early return leaves it that way and a caller
// can pass the same object again.
void NavMesh::FindPath(const NavMeshPoint& from, const NavMeshPoint& to, NavMeshPath& path) const {
    path.corners.clear();
    path.status = NavMeshPathStatus::Invalid;
    std::array<dtPolyRef, kMaxPathPolygons> corridor;
    int count = 0;
    const dtStatus status = query_->findPath(
        from.polygon, to.polygon, glm::value_ptr(from.position), glm::value_ptr(to.position),
        &filter_, corridor.data(), &count, kMaxPathPolygons);
    if (dtStatusFailed(status) || count == 0)
        return;
    glm::vec3 end = to.position;
    // When the target cannot be reached, the corridor ends at the polygon the search found nearest
    // to it. The end is then moved to the closest point on that polygon, so the line does not
    // leave the corridor.
    const bool reached = corridor[static_cast<size_t>(count - 1)] == to.polygon;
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
    // Three floats per corner: corner 4 starts at 12. The first is the start position.
    for (int i = 0; i < corners; ++i)
        path.corners.push_back(glm::make_vec3(&straight[static_cast<size_t>(i) * 3]));
    path.status = reached && !dtStatusDetail(status, DT_BUFFER_TOO_SMALL)
                      ? NavMeshPathStatus::Complete
                      : NavMeshPathStatus::Partial;
}

// Slides from a known point towards the target, staying on the mesh and stopping at its edges. It
// searches only nearby polygons, so it suits short steps; when it fails, the agent stays where it
// was.
NavMeshPoint NavMesh::MoveAlongSurface(const NavMeshPoint& from, const glm::vec3& to) const {
    std::array<dtPolyRef, kMaxVisited> visited;
    int count = 0;
    float result[3];
    if (dtStatusFailed(query_->moveAlongSurface(from.polygon, glm::value_ptr(from.position),
                                                glm::value_ptr(to), &filter_, result,
                                                visited.data(), &count, kMaxVisited)) ||
        count == 0)
        return from;
    // The last polygon visited is the one the result lies on, so the returned point can be the
    // start of the next move.
    NavMeshPoint moved{glm::make_vec3(result), visited[static_cast<size_t>(count - 1)]};
    float height = 0.0f;
    // Detour moves in the plane and does not put the result on the surface, so the height is read
    // from the detail mesh. If that fails, the height asked for is used.
    if (dtStatusSucceed(query_->getPolyHeight(moved.polygon, result, &height)))
        moved.position.y = height;
    else
        moved.position.y = to.y;
    return moved;
}

}  // namespace mirewind::engine
