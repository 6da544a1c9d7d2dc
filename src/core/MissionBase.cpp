/*
 * Works out the goal, rewards, text and live progress of a mission from its kind and level. The
 * Create methods write kind, level, goal and rewards into the object and return it; Next raises
 * the level and runs the Create method of the same kind again. Nothing is reset after a claim,
 * since progress comes from PlayerData and the raised goal is what makes the mission incomplete
 * again. The table functions calculate in 64 bits or floating point and narrow at the end.
 */
#include "core/MissionBase.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "core/PlayerData.h"

namespace mirewind {

namespace {

// The 64-bit sums of the callers cannot overflow before they get here: 5000 times the largest int
// is about 1.1e13.
int Saturate(int64_t value) {
    constexpr int64_t lo = std::numeric_limits<int>::min();
    constexpr int64_t hi = std::numeric_limits<int>::max();
    return static_cast<int>(value < lo ? lo : (value > hi ? hi : value));
}

// Truncates toward zero; out of range saturates rather than being undefined.
int TruncateToInt(double value) {
    // NaN compares false with both limits below and would reach the cast, where the behaviour is
    // undefined.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// The power is taken in double and rounded once to single precision, so every goal matches
// the float arithmetic the tables were made with.
float PowSingle(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

constexpr int kRewardExp = 1;

// Levels 0, 1 and 2 ask for 1, 3 and 5 weapons.
int WeaponsCountGoal(int level) {
    return Saturate(2 * int64_t{level} + 1);
}
int WeaponsCountCoins(int level) {
    return Saturate(5000 * int64_t{level} + 10000);
}
int WeaponLevelUpCoins(int level) {
    return Saturate(2000 * int64_t{level} + 10000);
}
int ClearedStageGoal(int level) {
    return Saturate(int64_t{level} + 1);
}
int ClearedStageCoins(int level) {
    return Saturate(500 * int64_t{level} + 20000);
}
int TotalClearedGoal(int level) {
    // Levels 0, 1 and 2 give 3 * 1 = 3, 4 * 1.5 = 6 and 5 * 2 = 10. In int the product would
    // overflow at high levels.
    double i = level;
    return TruncateToInt((i + 3.0) * ((i + 2.0) * 0.5));
}
int TotalClearedCoins(int level) {
    return Saturate(5000 * int64_t{level} + 10000);
}

}  // namespace

int MissionBase::GetProgressValue() const {
    const PlayerData* data = PlayerData::instance();
    if (!data)
        return 0;
    switch (type) {
        // The size is made signed before the subtraction, so an empty list gives -1 and does not
        // wrap.
        case MissionType::WEAPONS_COUNT:
            // The starting pistol is not a purchase.
            return Saturate(static_cast<int64_t>(data->weapons.size()) - 1);
        case MissionType::WEAPON_LEVELUP:
            // A weapon counts its levels above 1: weapons at levels 3 and 2 give 2 + 1 = 3
            // upgrades.
            return Saturate(std::accumulate(
                data->weaponLevels.begin(), data->weaponLevels.end(), int64_t{0},
                [](int64_t sum, const auto& entry) { return sum + entry.second - 1; }));
        case MissionType::CLEARED_STAGE:
            return data->clearedStageCount;
        case MissionType::TOTAL_CLEARED:
            return data->totalCleared;
        default:
            return 0;
    }
}

// Reaching the goal exactly is enough. Without a record the progress is 0, so a mission with a
// positive goal is incomplete.
bool MissionBase::isComplete() const {
    return GetProgressValue() >= countMax;
}

std::array<std::string, 2> MissionBase::GetMissionDesc() const {
    const std::string n = std::to_string(countMax);
    switch (type) {
        case MissionType::WEAPONS_COUNT:
            return {"Buy " + n + " weapon(s)", "武器を 合計" + n + "回 購入する"};
        case MissionType::WEAPON_LEVELUP:
            return {"Upgrade weapons " + n + " time(s)",
                    "武器を 合計" + n + "回 アップグレードする"};
        case MissionType::CLEARED_STAGE:
            return {"Clear the stage " + n, "ステージ" + n + "をクリアする"};
        case MissionType::TOTAL_CLEARED:
            return {"Clear stages " + n + " times", "全ステージ累計で" + n + "回クリア(再戦可)"};
        default:
            return {"", "GetMissionDesc()が未実装"};
    }
}

void MissionBase::Next() {
    // A cleared-stage mission at level 0 (goal 1, 20000 coins) becomes level 1 (goal 2, 20500
    // coins). For the kinds in the default case just the level changes.
    currentLevel = Saturate(int64_t{currentLevel} + 1);
    switch (type) {
        case MissionType::WEAPONS_COUNT:
            CreateWeaponsCount(currentLevel);
            break;
        case MissionType::WEAPON_LEVELUP:
            CreateWeaponLevelUp(currentLevel);
            break;
        case MissionType::CLEARED_STAGE:
            CreateClearedStage(currentLevel);
            break;
        case MissionType::TOTAL_CLEARED:
            CreateTotalCleared(currentLevel);
            break;
        default:
            break;
    }
}

void MissionBase::RunStart(runner::TrackManager*) {}

void MissionBase::Update(runner::TrackManager*) {}

MissionBase& MissionBase::CreateWeaponsCount(int level) {
    currentLevel = level;
    type = MissionType::WEAPONS_COUNT;
    rewardExp = kRewardExp;
    countMax = WeaponsCountGoal(level);
    rewardCoin = WeaponsCountCoins(level);
    return *this;
}

MissionBase& MissionBase::CreateWeaponLevelUp(int level) {
    currentLevel = level;
    type = MissionType::WEAPON_LEVELUP;
    rewardExp = kRewardExp;
    countMax = GetWeaponLevelUpCount(level);
    rewardCoin = WeaponLevelUpCoins(level);
    return *this;
}

MissionBase& MissionBase::CreateClearedStage(int level) {
    currentLevel = level;
    type = MissionType::CLEARED_STAGE;
    rewardExp = kRewardExp;
    countMax = ClearedStageGoal(level);
    rewardCoin = ClearedStageCoins(level);
    return *this;
}

MissionBase& MissionBase::CreateTotalCleared(int level) {
    currentLevel = level;
    type = MissionType::TOTAL_CLEARED;
    rewardExp = kRewardExp;
    countMax = TotalClearedGoal(level);
    rewardCoin = TotalClearedCoins(level);
    return *this;
}

// Level 1 has x = 2 and base 1 + 1.8 / 3.222 = 1.559, so the goal is 2 * 1.559 = 3.117, cut to 3.
// Level 2 gives 3 * 1.426 squared = 6.10, cut to 6.
int MissionBase::GetWeaponLevelUpCount(int level) {
    if (level == 0)
        return 1;
    // Widened before adding one, because the level may already stand at the int maximum.
    const float x = static_cast<float>(int64_t{level} + 1);
    const float base = 1.0f + 1.8f / (x + 0.22222222f + 1.0f);
    const float goal = x * PowSingle(base, x - 1.0f);
    return TruncateToInt(std::floor(static_cast<double>(goal)));
}

}  // namespace mirewind
