/*
 * Holds the registered player and falls back to a search by tag, whose result is not stored, so a
 * later Set still decides.
 */
#include "platform/framework/PlayerSlot.h"

#include "platform/engine/Runtime.h"
#include "platform/framework/Player.h"

namespace mirewind::framework {

framework::Player* PlayerSlot::Player() {
    if (framework::Player* player = player_.Get())
        return player;
    if (engine::GameObject* tagged = runtime_.GetWorld().FindWithTag(framework::Player::kTag))
        return tagged->GetComponent<framework::Player>();
    return nullptr;
}

void PlayerSlot::Set(framework::Player* player) {
    player_ = engine::Ref<framework::Player>(player);
}

void PlayerSlot::Forget(const framework::Player& player) {
    // A player destroyed after another has registered must not clear the newer one.
    if (player_.Weak().lock().get() == &player)
        player_.Reset();
}

}  // namespace mirewind::framework
