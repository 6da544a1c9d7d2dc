/*
 * Starts a named clip on the AnimationPlayer of the camera's own object.
 */
#include "platform/framework/GameCameraAnimated.h"

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/animation/AnimationPlayer.h"

namespace mirewind::framework {

MW_REGISTER(GameCameraAnimated) {
    type.Field("clip", &GameCameraAnimated::clip)
        .Operation("PlayClip", &GameCameraAnimated::PlayClip);
}

void GameCameraAnimated::PlayClip() {
    auto* player = gameObject().GetComponent<engine::AnimationPlayer>();
    if (!player || clip.empty()) {
        // The flag is not reset here, so a later failure stays silent even if its reason differs
        // from the first.
        if (!warned_) {
            warned_ = true;
            engine::Log::Warning("animated camera {}: {}; the clip is not played",
                                 gameObject().Path(),
                                 player ? "no clip named" : "no AnimationPlayer on its object");
        }
        return;
    }
    // Rewinding before playing makes a repeated call start the clip over.
    player->Rewind(clip);
    player->Play(clip);
}

}  // namespace mirewind::framework
