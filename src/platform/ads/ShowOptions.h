#pragma once

#include <functional>

#include "platform/ads/ShowResult.h"

namespace mirewind::ads {

// What a caller gives with a show. The callback is called once, later, on the main thread;
// it may be empty.
struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

}  // namespace mirewind::ads
