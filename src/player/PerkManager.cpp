/*
 * Turns the stored speed and stamina levels into movement values. Each switch reads the levels
 * afresh from the globals and works the values out from fixed bases, so switching back and forth
 * never adds a bonus twice. The third-person side writes to components on this object, the
 * first-person side to the current player of the framework.
 */
#include "player/PerkManager.h"

#include "core/ACUtil.h"
#include "core/PlayerData.h"
#include "platform/controller/CharacterLocomotion.h"
#include "platform/controller/RunAbility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Player.h"
#include "platform/framework/PlayerSlot.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(PerkManager) {
    type.Operation("OnSwitchPlayerToThird", &PerkManager::OnSwitchPlayerToThird)
        .Operation("OnSwitchPlayerToFirst", &PerkManager::OnSwitchPlayerToFirst);
}

// Level 0 gives 0.3 and level 5 gives 0.3 + 0.02 * 5 = 0.4. The level is not clamped here or in
// the functions below.
float PerkManager::GroundSpeedForLevel(int speedLevel) {
    return 0.3f + 0.02f * static_cast<float>(speedLevel);
}

// The same speed goes to both ground axes; the vertical part stays 0.
glm::vec3 PerkManager::GroundSpeedVectorForLevel(int speedLevel) {
    const float speed = GroundSpeedForLevel(speedLevel);
    return {speed, 0.0f, speed};
}

// Level 5 gives 3.0 + 0.3 * 5 = 4.5.
float PerkManager::WalkSpeedScaleForLevel(int speedLevel) {
    return 3.0f + 0.3f * static_cast<float>(speedLevel);
}

// Level 5 gives 100 + 10 * 5 = 150.
float PerkManager::MaxStaminaForLevel(int staminaLevel) {
    return static_cast<float>(100 + 10 * staminaLevel);
}

// Level 5 gives 0.1 + 0.02 * 5 = 0.2.
float PerkManager::StaminaIncreaseRateForLevel(int staminaLevel) {
    return 0.1f + 0.02f * static_cast<float>(staminaLevel);
}

void PerkManager::OnSwitchPlayerToThird() {
    // Refreshes the progress record from the store; the perks themselves live in globals.
    PlayerData::Create();

    const int speedLevel = ACUtil::GetGlobalInt(ACUtil::GVAR_LV_SPEED);
    // Assigned, not added, so the value set on the component in the scene is replaced even at
    // level 0.
    if (auto* locomotion = GetComponent<controller::CharacterLocomotion>())
        locomotion->motorAcceleration = GroundSpeedVectorForLevel(speedLevel);
    else
        Log::Warning(
            "PerkManager: \"{}\" has no character locomotion; the speed level is not "
            "applied",
            gameObject().Name());

    const int staminaLevel = ACUtil::GetGlobalInt(ACUtil::GVAR_LV_STAMINA);
    // Only the limit and the rate of recovery change; the stamina the character has at the moment
    // is not refilled.
    if (auto* run = GetComponent<controller::RunAbility>()) {
        run->maxStamina = MaxStaminaForLevel(staminaLevel);
        run->staminaIncreaseRate = StaminaIncreaseRateForLevel(staminaLevel);
    } else {
        Log::Warning("PerkManager: \"{}\" has no run ability; the stamina level is not applied",
                     gameObject().Name());
    }
}

// Stamina has no part in this view's switch: only the walking scale is set, and it goes to the
// current player, whichever object that is.
void PerkManager::OnSwitchPlayerToFirst() {
    const int speedLevel = ACUtil::GetGlobalInt(ACUtil::GVAR_LV_SPEED);
    if (framework::Player* player = runtime().Service<framework::PlayerSlot>().Player())
        player->walkSpeedScale = WalkSpeedScaleForLevel(speedLevel);
    else
        Log::Warning("PerkManager: there is no current player; the speed level is not applied");
}

}  // namespace mirewind
