/*
 * Ties an agent's transform to a point on the mesh and walks it along the corners still ahead.
 * Locate has to succeed before planning or moving: it refreshes point_, where paths start, and
 * flags a replan when the agent's place had to be found anew. Plan fills path_ from point_ to
 * destination_; Move takes corners off its front, writes the transform once and leaves the facing
 * to Turn. The mesh is asked for on each call and not kept, since a rebuild can replace it.
 */
#include "platform/engine/navigation/NavMeshAgent.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/navigation/NavigationSystem.h"

namespace mirewind::engine {

MW_REGISTER(NavMeshAgent) {
    type.Readable("hasPath", [](const NavMeshAgent& agent) { return agent.HasPath(); })
        .Readable("destination", [](const NavMeshAgent& agent) {
            return FieldTraits<glm::vec3>::Write(agent.Destination());
        });
    type.Field("speed", &NavMeshAgent::speed)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("isStopped", &NavMeshAgent::isStopped)
        .Operation("Stop", &NavMeshAgent::Stop)
        .Operation("Resume", &NavMeshAgent::Resume)
        .Operation("ResetPath", &NavMeshAgent::ResetPath);
}

namespace {

// Closer than this counts as the same point: a destination set again every frame to where it
// already is costs no new path.
constexpr float kSamePoint = 1e-4f;

// Brings an angle into [-180, 180) so that a turn goes the short way: from -170 to 170 is 340,
// which becomes -20. fmod keeps its input's sign, hence the added 360.
float WrapDegrees(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees - 180.0f;
}

}  // namespace

void NavMeshAgent::OnCreated() {
    runtime().Service<NavigationSystem>().Add(*this);
}

void NavMeshAgent::OnDisabled() {
    // The move pass skips disabled agents, so Move would not clear the last velocity for them.
    velocity_ = glm::vec3(0.0f);
}

void NavMeshAgent::OnDestroyed() {
    if (auto* navigation = runtime().FindService<NavigationSystem>())
        navigation->Remove(*this);
}

void NavMeshAgent::WarnOffMesh() {
    if (warnedOffMesh_)
        return;
    warnedOffMesh_ = true;
    Log::Warning("NavMeshAgent on \"{}\": no navigation mesh under the agent; it stays where it is",
                 gameObject().Path());
}

bool NavMeshAgent::Locate(const NavMesh& mesh) {
    NavigationSystem& navigation = runtime().Service<NavigationSystem>();
    const glm::vec3 position = transform().Position();
    // The usual frame ends here: same mesh, and the transform is still where the agent last put
    // it.
    if (placed_ && generation_ == navigation.Generation() &&
        glm::distance(position, placedAt_) <= kSamePoint)
        return true;
    // Must run before generation_ is updated below. With no mesh near, the position stays but
    // polygon 0 makes Plan give an Invalid path.
    if (generation_ != navigation.Generation() && hasDestination_) {
        // Polygons of the old mesh mean nothing in the new one.
        auto end = mesh.FindNearest(destination_.position, navigation.DestinationSearchExtents());
        destination_.polygon = end ? end->polygon : 0;
        if (end)
            destination_.position = end->position;
    }
    generation_ = navigation.Generation();
    auto found = mesh.FindNearest(position, navigation.AgentSearchExtents());
    placed_ = found.has_value();
    if (!placed_)
        return false;
    point_ = *found;
    transform().SetPosition(point_.position);
    placedAt_ = transform().Position();
    warnedOffMesh_ = false;
    if (hasDestination_)
        replan_ = true;
    return true;
}

// Not a pure query: Locate may snap the object onto the mesh and flag a replan.
bool NavMeshAgent::IsOnNavMesh() {
    const NavMesh* mesh = runtime().Service<NavigationSystem>().Mesh();
    return mesh && Locate(*mesh);
}

void NavMeshAgent::Plan(const NavMesh& mesh) {
    // Cleared even if planning fails, so a hopeless destination is not tried again every frame.
    replan_ = false;
    if (destination_.polygon == 0) {
        path_.corners.clear();
        path_.status = NavMeshPathStatus::Invalid;
        return;
    }
    // Into the path the agent has, so that a pursuer planning again every frame reuses its
    // storage.
    mesh.FindPath(point_, destination_, path_);
    // The first corner is the start, where the agent already stands.
    if (!path_.corners.empty())
        path_.corners.erase(path_.corners.begin());
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    NavigationSystem& navigation = runtime().Service<NavigationSystem>();
    const NavMesh* mesh = navigation.Mesh();
    if (!mesh || !Locate(*mesh)) {
        WarnOffMesh();
        return false;
    }
    auto end = mesh->FindNearest(target, navigation.DestinationSearchExtents());
    if (!end) {
        if (!warnedDestination_) {
            warnedDestination_ = true;
            Log::Warning(
                "NavMeshAgent on \"{}\": no navigation mesh near the destination "
                "({:.2f}, {:.2f}, {:.2f}); the agent keeps its path",
                gameObject().Path(), target.x, target.y, target.z);
        }
        return false;
    }
    warnedDestination_ = false;
    // Compared before destination_ is overwritten. A pending replan or an Invalid path counts as
    // different, so setting the same target again still plans.
    const bool same = hasDestination_ && !replan_ && HasPath() &&
                      glm::distance(end->position, destination_.position) <= kSamePoint;
    hasDestination_ = true;
    destination_ = *end;
    if (!same)
        Plan(*mesh);
    return true;
}

glm::vec3 NavMeshAgent::Destination() const {
    return hasDestination_ ? destination_.position : transform().Position();
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    replan_ = false;
    path_ = {};
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    const NavMesh* mesh = runtime().Service<NavigationSystem>().Mesh();
    transform().SetPosition(position);
    // Forces Locate to search even after a tiny jump. If it finds nothing, the object stays at the
    // position asked for.
    placed_ = false;
    return mesh && Locate(*mesh);
}

float NavMeshAgent::RemainingDistance() const {
    if (!HasPath())
        return 0.0f;
    float remaining = 0.0f;
    glm::vec3 from = point_.position;
    for (const glm::vec3& corner : path_.corners) {
        remaining += glm::distance(from, corner);
        from = corner;
    }
    return remaining;
}

void NavMeshAgent::Move(float dt) {
    // Zeroed first so that the early returns below report a standstill.
    velocity_ = glm::vec3(0.0f);
    const NavMesh* mesh = runtime().Service<NavigationSystem>().Mesh();
    if (!mesh || !Locate(*mesh)) {
        WarnOffMesh();
        return;
    }
    if (replan_)
        Plan(*mesh);
    // The negated comparisons also stop on NaN; dt is a divisor further down.
    if (!HasPath() || isStopped || !(speed > 0.0f) || !(dt > 0.0f))
        return;

    // Speed 3.5 and dt 0.1 allow 0.35, but with 1.2 left and a stoppingDistance of 1 only 0.2 is
    // travelled. At zero or less the loop does not run.
    float travel = std::min(speed * dt, RemainingDistance() - std::max(stoppingDistance, 0.0f));
    const glm::vec3 start = point_.position;
    while (travel > 0.0f && !path_.corners.empty()) {
        const glm::vec3 corner = path_.corners.front();
        const float length = glm::distance(point_.position, corner);
        // A corner at distance 0 counts as reached, so the division below never sees a zero
        // length. One frame can pass several corners: with 0.35 to travel and a corner 0.2 away,
        // 0.15 goes on towards the next.
        const bool reaches = length <= travel;
        const glm::vec3 target =
            reaches ? corner : point_.position + (corner - point_.position) * (travel / length);
        point_ = mesh->MoveAlongSurface(point_, target);
        if (reaches) {
            point_.position = corner;
            path_.corners.erase(path_.corners.begin());
        }
        travel -= std::min(length, travel);
    }
    transform().SetPosition(point_.position);
    // Recorded so that Locate does not take this step for an outside move.
    placedAt_ = transform().Position();
    velocity_ = (point_.position - start) / dt;
    Turn(point_.position - start, dt);
}

void NavMeshAgent::Turn(const glm::vec3& travelled, float dt) {
    const glm::vec2 flat(travelled.x, travelled.z);
    if (glm::length(flat) <= kSamePoint * 0.01f)
        return;
    // +Z is forward and +X right: a turn about +Y by the yaw takes one to the other.
    const float wanted = glm::degrees(std::atan2(flat.x, flat.y));
    const glm::vec3 forward = transform().Forward();
    const float current = glm::degrees(std::atan2(forward.x, forward.z));
    float turn = WrapDegrees(wanted - current);
    if (angularSpeed >= 0.0f) {
        const float most = angularSpeed * dt;
        turn = std::clamp(turn, -most, most);
    }
    // Sets yaw alone, so any pitch or roll the object had is dropped.
    transform().SetRotation(
        glm::angleAxis(glm::radians(current + turn), glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace mirewind::engine
