#include "platform/framework/MovableObject.h"

#include <algorithm>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind::framework {

MW_REGISTER(MovableObject) {
    // What a view shows of it and may read.
    type.Shows("door", "box")
        .State("openness", &MovableObject::Openness)
        .State("moving", &MovableObject::IsMoving)
        .TellsState();
    type.Field("openOffset", &MovableObject::openOffset)
        .Field("openAngles", &MovableObject::openAngles)
        .Field("moveTime", &MovableObject::moveTime)
        .Operation("Open", &MovableObject::Open)
        .Operation("Close", &MovableObject::Close);
}

void MovableObject::Open() {
    MoveTo(1.0f);
}

void MovableObject::Close() {
    MoveTo(0.0f);
}

void MovableObject::OnCreated() {
    closedPosition_ = transform().LocalPosition();
    closedRotation_ = transform().LocalRotation();
}

void MovableObject::MoveTo(float target) {
    target_ = target;
    if (moveTime <= 0.0f) {
        openness_ = target_;
        ApplyPose();
    }
    engine::StateClock::Tick(Id());
}

void MovableObject::OnFrame() {
    if (!IsMoving())
        return;
    const float step = moveTime > 0.0f ? runtime().GetTime().DeltaTime() / moveTime : 1.0f;
    openness_ = openness_ < target_ ? std::min(target_, openness_ + step)
                                    : std::max(target_, openness_ - step);
    engine::StateClock::Tick(Id());
    ApplyPose();
}

void MovableObject::ApplyPose() {
    // The angles are scaled rather than the two poses blended, so that a door may swing
    // through more than half a turn the way it was set up.
    transform().SetLocalPosition(closedPosition_ + openOffset * openness_);
    transform().SetLocalRotation(closedRotation_ *
                                 engine::Transform::FromEuler(openAngles * openness_));
}

}  // namespace mirewind::framework
