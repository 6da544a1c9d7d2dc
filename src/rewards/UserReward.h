#pragma once

namespace mirewind {

// What a rewarded video pays once it has been watched to the end.
enum class UserReward {
    // One extra life for the next stage.
    ExLife = 0,
    // The treasure door may be opened, and one premium coin.
    Treasure = 1,
    // One life back after the last was lost.
    Continue = 2,
};

}  // namespace mirewind
