#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/navigation/NavMesh.h"
#include "platform/engine/navigation/NavMeshBuildSettings.h"

namespace mirewind::engine {

class NavMeshAgent;
class NavMeshGeometry;
class Runtime;

// The navigation of a run (a runtime service): one mesh of every enabled NavMeshGeometry in
// the world, and the agents that walk on it. The mesh is found on first need after the
// geometry changed, so a scene's mesh is ready when its first agent asks: the same geometry
// as the mesh in hand keeps it; else a mesh baked for that very geometry (a block of bytes
// named NavMesh::BakedName, which `bundle build` puts in the bundle of each scene) is taken;
// else it is built. It is built there and then, unless the setting `navigation.rebuildOnWorker`
// is on (the game's settings have it) and a mesh is in hand: then the geometry is built on a
// worker thread, and the old mesh serves until the navigation pass of the frame kSwapFrames
// after the one that asked, where the new one takes over (waiting for the worker if it is not
// done), so which frame sees the new mesh depends on the frames alone, not on how fast the
// worker was. Agents move after the frame's own hooks, routines and delayed calls,
// so a destination set anywhere in a frame is walked towards in that same frame.
class NavigationSystem {
  public:
    // Frames between the one that asks for a mesh of changed geometry and the one whose
    // navigation pass takes it up.
    static constexpr std::int64_t kSwapFrames = 30;

    explicit NavigationSystem(Runtime& runtime);
    ~NavigationSystem();
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // What a mesh of `geometry` is built from, in that order (the world's order of them).
    static NavMesh::Input InputOf(const std::vector<NavMeshGeometry*>& geometry);

    const NavMeshBuildSettings& BuildSettings() const { return settings_; }
    // The mesh of the geometry in the world now; nullptr when there is none.
    const NavMesh* Mesh();
    // Counts the meshes taken up; agents find their place again when it changes.
    int Generation() const { return generation_; }
    // How many meshes were built here (on this thread or the worker), not found baked or
    // kept; for tests and benchmarks.
    int Builds() const { return builds_; }
    // The geometry changed: the next Mesh() builds again.
    void MarkDirty() { dirty_ = true; }

    // The point of the mesh nearest `point`, at most `maxDistance` away on each axis.
    std::optional<NavMeshPoint> SamplePosition(const glm::vec3& point, float maxDistance);
    // The path between the mesh points nearest `from` and `to`; invalid when either is off it.
    NavMeshPath CalculatePath(const glm::vec3& from, const glm::vec3& to);

    // How far around itself an agent looks for the mesh it stands on.
    glm::vec3 AgentSearchExtents() const;
    // How far around a destination the mesh is looked for.
    glm::vec3 DestinationSearchExtents() const;

  private:
    friend class NavMeshAgent;
    void Add(NavMeshAgent& agent);
    void Remove(const NavMeshAgent& agent);
    void MoveAgents();
    void Rebuild();
    // The mesh built on the worker takes over once its frame has come.
    void SwapWhenDue();
    void Adopt(std::unique_ptr<NavMesh> mesh, NavMesh::Input input);

    Runtime& runtime_;
    NavMeshBuildSettings settings_;
    int system_ = 0;
    // The last mesh built and the geometry it was built from, kept while other geometry or none
    // is in the world: a scene opened again (a stage played once more) brings the same geometry
    // back, and the same geometry builds the same mesh.
    std::unique_ptr<NavMesh> built_;
    NavMesh::Input builtFrom_;
    // The mesh of the geometry in the world now: built_, or nullptr.
    const NavMesh* mesh_ = nullptr;
    bool dirty_ = true;
    int generation_ = 0;
    // The build on the worker thread, the geometry it is of and the frame it takes over in;
    // builds given up (the geometry changed again) finish on their own and are let go.
    struct Pending {
        std::future<std::unique_ptr<NavMesh>> mesh;
        NavMesh::Input input;
        std::int64_t swapFrame = 0;
    };
    std::optional<Pending> pending_;
    bool onWorker_ = false;
    int builds_ = 0;
    std::vector<std::future<std::unique_ptr<NavMesh>>> abandoned_;
    std::vector<Ref<NavMeshAgent>> agents_;
    // The agents of the move pass running now, kept between frames for its storage.
    std::vector<Ref<NavMeshAgent>> moving_;
};

}  // namespace mirewind::engine
