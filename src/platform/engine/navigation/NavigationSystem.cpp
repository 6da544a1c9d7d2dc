#include "platform/engine/navigation/NavigationSystem.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/Runtime.h"
#include "platform/engine/navigation/NavMeshAgent.h"
#include "platform/engine/navigation/NavMeshGeometry.h"

namespace mirewind::engine {

NavigationSystem::NavigationSystem(Runtime& runtime)
    : runtime_(runtime), settings_(NavMeshBuildSettings::FromSettings(runtime.GetSettings())) {
    system_ = runtime_.AddSystem(
        Runtime::Phase::AfterFrame, [this] { MoveAgents(); }, FrameProfile::Navigation);
}

NavigationSystem::~NavigationSystem() {
    runtime_.RemoveSystem(system_);
}

namespace {

// The same input, to the bit: a build from it gives the same mesh.
bool SameInput(const NavMesh::Input& a, const NavMesh::Input& b) {
    return a.vertices.size() == b.vertices.size() &&
           (a.vertices.empty() || std::memcmp(a.vertices.data(), b.vertices.data(),
                                              a.vertices.size() * sizeof(glm::vec3)) == 0) &&
           a.triangles == b.triangles && a.walkable == b.walkable;
}

}  // namespace

const NavMesh* NavigationSystem::Mesh() {
    if (dirty_)
        Rebuild();
    return mesh_;
}

void NavigationSystem::Rebuild() {
    dirty_ = false;
    ++generation_;
    NavMesh::Input input;
    for (NavMeshGeometry* geometry : runtime_.GetWorld().FindComponents<NavMeshGeometry>()) {
        geometry->CollectTriangles(input.vertices, input.triangles);
        input.walkable.resize(input.triangles.size() / 3, geometry->walkable);
    }
    mesh_ = nullptr;
    if (input.triangles.empty())
        return;
    // Agents still find their places again (the generation moved on), as on a fresh mesh; its
    // polygons are the ones a new build would number alike.
    if (built_ && SameInput(input, builtFrom_)) {
        mesh_ = built_.get();
        return;
    }
    built_.reset();
    builtFrom_ = {};
    built_ = NavMesh::Build(input, settings_);
    mesh_ = built_.get();
    // A build that logged is not taken again: the same geometry builds anew, and says so again.
    if (built_ && !built_->BuildLogged())
        builtFrom_ = std::move(input);
}

glm::vec3 NavigationSystem::AgentSearchExtents() const {
    return {settings_.agentRadius * 2.0f, settings_.agentHeight, settings_.agentRadius * 2.0f};
}

glm::vec3 NavigationSystem::DestinationSearchExtents() const {
    const float across = std::max(settings_.agentRadius * 4.0f, 2.0f);
    return {across, settings_.agentHeight, across};
}

std::optional<NavMeshPoint> NavigationSystem::SamplePosition(const glm::vec3& point,
                                                             float maxDistance) {
    const NavMesh* mesh = Mesh();
    if (!mesh || !(maxDistance >= 0.0f))
        return std::nullopt;
    return mesh->FindNearest(point, glm::vec3(maxDistance));
}

NavMeshPath NavigationSystem::CalculatePath(const glm::vec3& from, const glm::vec3& to) {
    const NavMesh* mesh = Mesh();
    if (!mesh)
        return {};
    auto start = mesh->FindNearest(from, AgentSearchExtents());
    auto end = mesh->FindNearest(to, DestinationSearchExtents());
    if (!start || !end)
        return {};
    return mesh->FindPath(*start, *end);
}

void NavigationSystem::Add(NavMeshAgent& agent) {
    agents_.emplace_back(&agent);
}

void NavigationSystem::Remove(const NavMeshAgent& agent) {
    std::erase_if(agents_, [&](const Ref<NavMeshAgent>& a) { return !a || a.Get() == &agent; });
}

void NavigationSystem::MoveAgents() {
    std::erase_if(agents_, [](const Ref<NavMeshAgent>& a) { return !a; });
    const float dt = runtime_.GetTime().DeltaTime();
    // An agent's move may create or destroy others; the pass covers the agents it began with.
    moving_.assign(agents_.begin(), agents_.end());
    for (const auto& agent : moving_)
        if (NavMeshAgent* a = agent.Get(); a && a->IsActiveAndEnabled())
            a->Move(dt);
    moving_.clear();
}

}  // namespace mirewind::engine
