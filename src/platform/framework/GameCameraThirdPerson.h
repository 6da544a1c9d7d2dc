#pragma once

#include "platform/framework/GameCamera.h"

namespace mirewind::framework {

// A camera that orbits its target: `spin` turns it around the target's up axis, `pitch`
// tilts it, both in degrees; it sits `distance` behind the target's offset point and looks
// at it. The player turns it; ResetRotation puts it back behind the target.
class GameCameraThirdPerson : public GameCamera {
    MW_REFLECTED(GameCameraThirdPerson, GameCamera)
  public:
    float distance = 3.0f;
    float initialSpin = 0.0f;
    float initialPitch = 10.0f;

    void ResetRotation();
    void SetRotation(float spinDegrees, float pitchDegrees);
    float Spin() const { return spin_; }
    float Pitch() const { return pitch_; }
    int ResetCount() const { return resets_; }

    void MoveCameraInstant() override;

  protected:
    void OnCreated() override;

  private:
    float spin_ = 0.0f;
    float pitch_ = 0.0f;
    int resets_ = 0;
};

}  // namespace mirewind::framework
