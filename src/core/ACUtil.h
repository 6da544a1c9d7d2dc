#pragma once

#include <string>

namespace mirewind {

// Typed access to the framework's game variables by ID, and the names of every ID the game's
// components use. Every global read and write goes through the framework with
// synchronisation on: a read refreshes a linked variable first, a write pushes to its link.
class ACUtil {
  public:
    ACUtil() = delete;

    // Global variables.
    static constexpr int GVAR_PLAYER_INT = 0;
    static constexpr int GVAR_THIRD_EXTRA_PERSON = 1;
    static constexpr int GVAR_PLAYER_TYPE = 2;
    static constexpr int GVAR_SELECTED_STAGE_NUMBER = 3;
    static constexpr int GVAR_INVENTORY_PREMIUM = 4;
    static constexpr int GVAR_INVENTORY_AMMO = 5;
    static constexpr int GVAR_INVENTORY_COIN = 6;
    static constexpr int GVAR_CLEARD_STAGE_NUMBER = 7;
    static constexpr int GVAR_SKEY1 = 8;
    static constexpr int GVAR_SKEY2 = 9;
    static constexpr int GVAR_SKEY3 = 10;
    static constexpr int GVAR_SKEY4 = 11;
    static constexpr int GVAR_SKEY5 = 12;
    static constexpr int GVAR_SKEY6 = 13;
    static constexpr int GVAR_PRIZE_LV_MAGAZINE = 15;
    static constexpr int GVAR_PRIZE_LV_FIRE_POWER = 16;
    static constexpr int GVAR_PRIZE_LV_SPEED = 17;
    static constexpr int GVAR_PRIZE_LV_STAMINA = 18;
    static constexpr int GVAR_PRIZE_EX_LIFE = 19;
    static constexpr int GVAR_PRIZE_COIN = 20;
    static constexpr int GVAR_PRIZE_AMMO20 = 21;
    static constexpr int GVAR_PRIZE_AMMO50 = 22;
    static constexpr int GVAR_LV_MAGAZINE = 23;
    static constexpr int GVAR_LV_FIRE_POWER = 24;
    static constexpr int GVAR_LV_SPEED = 25;
    static constexpr int GVAR_LV_STAMINA = 26;
    static constexpr int GVAR_INVENTORY_EX_LIFE = 27;
    static constexpr int GVAR_PURCHASED_KIOSK_LIFE = 28;
    static constexpr int GVAR_PURCHASED_MAI = 29;
    static constexpr int GVAR_MAX_BASE_LIFE = 31;
    static constexpr int GVAR_INCREASED_EX_LIFE = 32;
    static constexpr int GVAR_CAN_PLAY_TIME_MILLIS = 34;
    static constexpr int GVAR_PRIZE_LOSE = 35;

    // Local variables of the entrance scene.
    static constexpr int ENTRANCE_VAR_ANY_ADS_READY = 8;
    static constexpr int ENTRANCE_VAR_CAN_OPEN_DOOR = 9;
    static constexpr int ENTRANCE_VAR_REMAINING_MINUTE = 11;
    static constexpr int ENTRANCE_VAR_EX_LIFE_COUNT = 13;

    // Local variables of the stage scene.
    static constexpr int STAGE_VAR_SOUL = 0;
    static constexpr int STAGE_VAR_SPAWNED_ZOMBIES = 3;
    static constexpr int STAGE_VAR_MAX_ZOMBIES = 4;
    static constexpr int STAGE_VAR_HOUR = 5;
    static constexpr int STAGE_VAR_MINUTE = 6;
    static constexpr int STAGE_VAR_TEDDY_BEAR = 12;
    static constexpr int STAGE_VAR_ORIGAMI = 13;
    static constexpr int STAGE_VAR_REWARDED = 16;
    static constexpr int STAGE_VAR_VIDEO_ADS_READY = 17;

    static int GetGlobalInt(int id);
    static bool GetGlobalBool(int id);
    // In language number 0.
    static std::string GetGlobalString(int id);
    static void SetGlobalInt(int id, int value);
    static void SetGlobalBool(int id, bool value);
    static void SetGlobalString(int id, const std::string& value);

    static int GetLocalInt(int id);
    static bool GetLocalBool(int id);
    static std::string GetLocalString(int id);
    static void SetLocalInt(int id, int value);
    static void SetLocalBool(int id, bool value);
    static void SetLocalString(int id, const std::string& value);

    // A plain read and write: no bound in either direction.
    static void IncreaseGlobalVar(int id, int value);
    static void IncreaseLocalVar(int id, int value);
    // Only the game variables 4, 6 and 5; the progress record is not touched.
    static void IncreasePremiumCoin(int value);
    static void IncreaseCoin(int value);
    static void IncreaseAmmo(int value);
};

}  // namespace mirewind
