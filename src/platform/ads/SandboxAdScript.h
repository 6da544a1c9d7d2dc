#pragma once

#include <chrono>
#include <string>

#include "platform/ads/Reward.h"

namespace mirewind::ads {

// What a rewarded video of the sandbox ad-request network does once shown.
enum class SandboxShowOutcome {
    RewardedAndClosed,  // watched to the end: rewarded, then closed
    Closed,             // closed early: no reward
    Manual,             // nothing until the test triggers the reward and the close
};

// How the sandbox ad-request network answers, as scripted by settings or tests. A load takes
// the script as it stands when the load is made.
struct SandboxAdScript {
    bool fill = true;
    std::string failureMessage = "No fill";
    std::chrono::milliseconds delay{0};
    SandboxShowOutcome showOutcome = SandboxShowOutcome::RewardedAndClosed;
    Reward reward{"coins", 1.0};
};

}  // namespace mirewind::ads
