#pragma once

#include <glm/vec3.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/navigation/NavMesh.h"
#include "platform/engine/navigation/NavMeshBuildSettings.h"

namespace mirewind::engine {

class NavMeshAgent;
class Runtime;

// The navigation of a run (a runtime service): one mesh built from every enabled
// NavMeshGeometry in the world, and the agents that walk on it. The mesh is built on first
// need after the geometry changed, so a scene's mesh is ready when its first agent asks.
// Agents move after the frame's own hooks, routines and delayed calls, so a destination set
// anywhere in a frame is walked towards in that same frame.
class NavigationSystem {
  public:
    explicit NavigationSystem(Runtime& runtime);
    ~NavigationSystem();
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    const NavMeshBuildSettings& BuildSettings() const { return settings_; }
    // The mesh of the geometry in the world now; nullptr when there is none.
    const NavMesh* Mesh();
    // Counts the builds; agents find their place again when it changes.
    int Generation() const { return generation_; }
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
    std::vector<Ref<NavMeshAgent>> agents_;
    // The agents of the move pass running now, kept between frames for its storage.
    std::vector<Ref<NavMeshAgent>> moving_;
};

}  // namespace mirewind::engine
