#pragma once

#include <string>

namespace mirewind::ads {

// What the ad-request network grants when a rewarded video has been watched to the end.
struct Reward {
    std::string type;
    double amount = 0.0;
};

}  // namespace mirewind::ads
