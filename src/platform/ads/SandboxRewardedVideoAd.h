#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/ads/RewardedVideoAd.h"

namespace mirewind::ads {

class SandboxAdRequestNetwork;

// The shared rewarded video of the sandbox ad-request network. A load that is overtaken by a
// newer one before it completes reports nothing.
class SandboxRewardedVideoAd : public RewardedVideoAd {
  public:
    explicit SandboxRewardedVideoAd(SandboxAdRequestNetwork& network) : network_(network) {}

    void LoadAd(const AdRequest& request, const std::string& adUnitId) override;
    bool IsLoaded() const override;
    void Show() override;

    bool IsShowing() const;
    // The ad unit of the video loaded, or of the last load asked for while none is loaded.
    std::string AdUnitId() const;
    int ShowCount() const;

  private:
    friend class SandboxAdRequestNetwork;
    void Complete(std::uint64_t generation, bool fill, const std::string& message);
    void EndShow();

    SandboxAdRequestNetwork& network_;
    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;
    bool loaded_ = false;
    bool showing_ = false;
    std::string adUnitId_;
    int shows_ = 0;
};

}  // namespace mirewind::ads
