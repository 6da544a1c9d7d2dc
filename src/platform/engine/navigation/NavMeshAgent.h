#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/navigation/NavMesh.h"
#include "platform/engine/navigation/NavMeshPath.h"

namespace mirewind::engine {

// Walks its object over the navigation mesh to a destination, round whatever the mesh leaves
// out, at `speed` units per game second, turning to face where it goes at up to
// `angularSpeed` degrees per second (a negative one turns at once). It moves once per frame, after
// the frame's hooks, routines and delayed calls. It stands where it is while stopped, while its
// speed is 0, and once it is within `stoppingDistance` of the end of its path; it keeps its path
// until a new destination or ResetPath. An agent with no mesh under it stays where it is and says
// so once in the log, until it stands on a mesh again.
class NavMeshAgent : public Component {
    MW_REFLECTED(NavMeshAgent, Component)
  public:
    float speed = 3.5f;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    bool isStopped = false;

    // Plans a path to the point of the mesh nearest `target`. False, keeping the path it had,
    // when the agent or the target is off the mesh.
    bool SetDestination(const glm::vec3& target);
    // The point of the mesh the agent is going to; its own position when it has no path.
    glm::vec3 Destination() const;
    void Stop() { isStopped = true; }
    void Resume() { isStopped = false; }
    void ResetPath();
    // Puts the agent at the point of the mesh nearest `position`; false when none is near.
    bool Warp(const glm::vec3& position);

    bool HasPath() const { return path_.status != NavMeshPathStatus::Invalid; }
    NavMeshPathStatus PathStatus() const { return path_.status; }
    // Along the path, from where the agent stands to its end; 0 without a path.
    float RemainingDistance() const;
    // The corners still ahead, the last being the end of the path.
    const std::vector<glm::vec3>& Corners() const { return path_.corners; }
    // Units per second over the last move.
    const glm::vec3& Velocity() const { return velocity_; }
    bool IsOnNavMesh();

  protected:
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;

  private:
    friend class NavigationSystem;

    void Move(float dt);
    // Finds the agent's place on the mesh when it has none, when the mesh was rebuilt or when
    // something else moved the object; answers whether it stands on the mesh.
    bool Locate(const NavMesh& mesh);
    void Plan(const NavMesh& mesh);
    void Turn(const glm::vec3& travelled, float dt);
    void WarnOffMesh();

    NavMeshPoint point_;
    bool placed_ = false;
    int generation_ = -1;
    glm::vec3 placedAt_{0.0f};
    bool hasDestination_ = false;
    NavMeshPoint destination_;
    bool replan_ = false;
    NavMeshPath path_;
    glm::vec3 velocity_{0.0f};
    bool warnedOffMesh_ = false;
    bool warnedDestination_ = false;
};

}  // namespace mirewind::engine
