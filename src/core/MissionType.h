#pragma once

namespace mirewind {

// Stored as its number in the mission list; never renumber. Only WEAPONS_COUNT to
// TOTAL_CLEARED are made by this game; the others come with the runner layer and have no
// progress here.
enum class MissionType : int {
    SINGLE_RUN = 0,
    PICKUP = 1,
    OBSTACLE_JUMP = 2,
    SLIDING = 3,
    MULTIPLIER = 4,
    WEAPONS_COUNT = 5,
    WEAPON_LEVELUP = 6,
    CLEARED_STAGE = 7,
    TOTAL_CLEARED = 8,
    MAX = 9,
};

}  // namespace mirewind
