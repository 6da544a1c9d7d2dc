#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace mirewind::framework {

// A part of the scenery that scene data opens and closes: a door swings by `openAngles`, a
// drawer slides by `openOffset`, both measured from where the part stands when it is created
// (its closed pose). It takes `moveTime` game seconds to go all the way; a part asked to turn
// back halfway goes back from where it is.
class MovableObject : public engine::Component {
    MW_REFLECTED(MovableObject, engine::Component)
  public:
    // Local offset of the open pose from the closed one.
    glm::vec3 openOffset{0.0f};
    // Local Euler angles, in degrees, of the open pose against the closed one.
    glm::vec3 openAngles{0.0f};
    // Seconds to go from closed to open; 0 or less jumps at once.
    float moveTime = 1.0f;

    void Open();
    void Close();
    // 0 closed, 1 open, in between while moving.
    float Openness() const { return openness_; }
    bool IsMoving() const { return openness_ != target_; }

  protected:
    void OnCreated() override;
    void OnFrame() override;

  private:
    void MoveTo(float target);
    void ApplyPose();

    glm::vec3 closedPosition_{0.0f};
    glm::quat closedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float openness_ = 0.0f;
    float target_ = 0.0f;
};

}  // namespace mirewind::framework
