#pragma once

#include <array>
#include <string>

#include "core/MissionType.h"

namespace mirewind::runner {
// The runner layer's driver of a run. This game has no runs of its own, so the run hooks
// below receive whatever the caller has, usually nothing.
class TrackManager;
}  // namespace mirewind::runner

namespace mirewind {

// One standing mission of the progress record: a goal, a reward and a level. It keeps no
// progress of its own; GetProgressValue reads the record afresh each time, so a mission can
// also fall back from complete.
//
// Goals and coins grow with the level without bound. The level comes back from the stored
// mission list, so every goal and reward saturates at the integer range instead of wrapping.
class MissionBase {
  public:
    int progress = 0;
    int countMax = 0;
    int rewardExp = 0;
    int rewardCoin = 0;
    std::string desc;
    MissionType type = MissionType::SINGLE_RUN;
    int currentLevel = 0;

    // 0 when there is no progress record yet and for the kinds this game does not make.
    int GetProgressValue() const;
    bool isComplete() const;
    // Index 0 English, index 1 Japanese.
    std::array<std::string, 2> GetMissionDesc() const;
    void Next();

    // The run hooks of the runner layer; the kinds made here count nothing during a run.
    void RunStart(runner::TrackManager* manager);
    void Update(runner::TrackManager* manager);

    MissionBase& CreateWeaponsCount(int level);
    MissionBase& CreateWeaponLevelUp(int level);
    MissionBase& CreateClearedStage(int level);
    MissionBase& CreateTotalCleared(int level);

    static int GetWeaponLevelUpCount(int level);
};

}  // namespace mirewind
