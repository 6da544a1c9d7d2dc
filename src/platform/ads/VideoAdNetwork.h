#pragma once

#include <string>

#include "platform/ads/ShowOptions.h"

namespace mirewind::ads {

// The video-ad network: started with a game identifier, it has videos ready by placement name
// and shows one, reporting how it ended to the show's callback. Everything is called and
// reported on the main thread; a result never arrives on the stack of the Show that asked
// for it.
class VideoAdNetwork {
  public:
    virtual ~VideoAdNetwork() = default;

    // Whether the network runs on this device at all.
    virtual bool IsSupported() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsInitialized() const = 0;

    // The placement the network shows when none is named.
    virtual const std::string& DefaultPlacement() const = 0;
    // Whether a video of `placement` can be shown now.
    virtual bool IsReady(const std::string& placement) const = 0;
    bool IsReady() const { return IsReady(DefaultPlacement()); }

    // Shows a video of `placement`. A show the network cannot make (not started, not ready,
    // another video still showing) reports Failed.
    virtual void Show(const std::string& placement, ShowOptions options) = 0;
};

}  // namespace mirewind::ads
