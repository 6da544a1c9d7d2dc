/*
 * Finds or builds the mesh for the world's current geometry and moves the agents over it once per
 * frame. Mesh() is the gate: it takes up a due worker build, then calls Rebuild if the geometry
 * was marked dirty. Rebuild tries the cheap sources before it builds, and changes of mesh advance
 * generation_, which sends agents back to Locate. Adopt destroys the mesh held before, so a
 * pointer from Mesh() should be asked for again, not stored.
 */
#include "platform/engine/navigation/NavigationSystem.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/navigation/NavMeshAgent.h"
#include "platform/engine/navigation/NavMeshGeometry.h"

namespace mirewind::engine {

NavigationSystem::NavigationSystem(Runtime& runtime)
    : runtime_(runtime),
      settings_(NavMeshBuildSettings::FromSettings(runtime.GetSettings())),
      onWorker_(runtime.GetSettings().GetBool("navigation.rebuildOnWorker", false)) {
    system_ = runtime_.AddSystem(
        Runtime::Phase::AfterFrame, [this] { MoveAgents(); }, FrameProfile::Navigation);
}

NavigationSystem::~NavigationSystem() {
    // The registered callback captures this, so it must not outlive the object.
    runtime_.RemoveSystem(system_);
}

namespace {

// The same input, to the bit: a build from it gives the same mesh.
bool SameInput(const NavMesh::Input& a, const NavMesh::Input& b) {
    // Equal sizes keep memcmp within both arrays, and the empty test avoids handing it a null
    // pointer. Comparing bits tells 0.0 from -0.0, which costs at most a needless build.
    return a.vertices.size() == b.vertices.size() &&
           (a.vertices.empty() || std::memcmp(a.vertices.data(), b.vertices.data(),
                                              a.vertices.size() * sizeof(glm::vec3)) == 0) &&
           a.triangles == b.triangles && a.walkable == b.walkable;
}

}  // namespace

const NavMesh* NavigationSystem::Mesh() {
    // A due swap goes first, so Rebuild compares the world with the newest mesh and does not give
    // up a build whose frame has come.
    SwapWhenDue();
    if (dirty_)
        Rebuild();
    return mesh_;
}

void NavigationSystem::Adopt(std::unique_ptr<NavMesh> mesh, NavMesh::Input input) {
    ++generation_;
    built_ = std::move(mesh);
    // Left empty, this matches nothing later: Rebuild returns on input without triangles before it
    // compares.
    builtFrom_ = {};
    mesh_ = built_.get();
    // A build that logged is not taken again: the same geometry builds anew, and says so again.
    if (built_ && !built_->BuildLogged())
        builtFrom_ = std::move(input);
}

void NavigationSystem::SwapWhenDue() {
    // Destroying a future from std::async waits for its task, so only finished builds are dropped
    // here.
    std::erase_if(abandoned_, [](const auto& build) {
        return build.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (!pending_ || runtime_.GetTime().FrameCount() < pending_->swapFrame)
        return;
    Pending done = std::move(*pending_);
    pending_.reset();
    Adopt(done.mesh.get(), std::move(done.input));
}

NavMesh::Input NavigationSystem::InputOf(const std::vector<NavMeshGeometry*>& geometry) {
    NavMesh::Input input;
    for (NavMeshGeometry* g : geometry) {
        g->CollectTriangles(input.vertices, input.triangles);
        // resize fills only the new entries, so earlier flags stay. If one piece adds 12 triangles
        // and the next 12 more, the second call sets entries 12 to 23.
        input.walkable.resize(input.triangles.size() / 3, g->walkable);
    }
    return input;
}

void NavigationSystem::Rebuild() {
    dirty_ = false;
    NavMesh::Input input = InputOf(runtime_.GetWorld().FindComponents<NavMeshGeometry>());
    // The running build is already of this geometry; it goes on and keeps its swap frame.
    if (pending_ && SameInput(input, pending_->input))
        return;
    if (pending_) {
        // Parked, not destroyed, because letting go of the future here would block until the
        // worker is done.
        abandoned_.push_back(std::move(pending_->mesh));
        pending_.reset();
    }
    // built_ stays, so the same geometry coming back can reuse it without a build.
    if (input.triangles.empty()) {
        ++generation_;
        mesh_ = nullptr;
        return;
    }
    // Agents still find their places again (the generation moved on), as on a fresh mesh; its
    // polygons are the ones a new build would number alike.
    if (built_ && SameInput(input, builtFrom_)) {
        ++generation_;
        mesh_ = built_.get();
        return;
    }
    const std::string baked = NavMesh::BakedName(input, settings_);
    // A baked mesh is taken up at once, without the swap delay. Bytes that fail to load are logged
    // and the build below runs instead.
    if (auto bytes = runtime_.Loader().ReadBytes(baked)) {
        std::string error;
        if (auto mesh = NavMesh::FromData(*bytes, settings_, &error)) {
            Adopt(std::move(mesh), std::move(input));
            return;
        }
        Log::Error("navigation: {} is not used: {}", baked, error);
    }
    // With no mesh in hand, agents would have nothing to stand on until the swap, so this build
    // blocks.
    if (!mesh_ || !onWorker_) {
        ++builds_;
        auto mesh = NavMesh::Build(input, settings_);
        Adopt(std::move(mesh), std::move(input));
        return;
    }
    ++builds_;
    Pending next;
    next.swapFrame = runtime_.GetTime().FrameCount() + kSwapFrames;
    // The worker gets its own copies and shares no state with this object. The copy must be made
    // before input is moved into next below.
    next.mesh = std::async(std::launch::async, [copy = input, settings = settings_] {
        return NavMesh::Build(copy, settings);
    });
    next.input = std::move(input);
    pending_ = std::move(next);
}

glm::vec3 NavigationSystem::AgentSearchExtents() const {
    return {settings_.agentRadius * 2.0f, settings_.agentHeight, settings_.agentRadius * 2.0f};
}

// Half extents. An agentRadius of 0.5 gives 2 across; a smaller one is held at 2 as well.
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
    // Called here too, so a due mesh is taken up even in a frame where nobody asks for one.
    SwapWhenDue();
    std::erase_if(agents_, [](const Ref<NavMeshAgent>& a) { return !a; });
    const float dt = runtime_.GetTime().DeltaTime();
    // An agent's move may create or destroy others; the pass covers the agents it began with.
    moving_.assign(agents_.begin(), agents_.end());
    // An earlier move in this pass may have destroyed or disabled the agent, so both are checked
    // just before its turn.
    for (const auto& agent : moving_)
        if (NavMeshAgent* a = agent.Get(); a && a->IsActiveAndEnabled())
            a->Move(dt);
    moving_.clear();
}

}  // namespace mirewind::engine
