#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ads/InterstitialAd.h"

namespace mirewind::ads {

class SandboxAdRequestNetwork;

// An interstitial of the sandbox ad-request network. It may outlive its network (the game
// holds one until it asks for the next); once the network is gone it is as good as destroyed.
class SandboxInterstitialAd : public InterstitialAd,
                              public std::enable_shared_from_this<SandboxInterstitialAd> {
  public:
    SandboxInterstitialAd(SandboxAdRequestNetwork& network, std::string adUnitId);

    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override;
    void Show() override;
    void Destroy() override;

    const std::string& AdUnitId() const { return adUnitId_; }
    bool IsDestroyed() const;
    int ShowCount() const;

  private:
    friend class SandboxAdRequestNetwork;
    void Complete(std::uint64_t generation, bool fill, const std::string& message);
    void Detach();

    const std::string adUnitId_;
    mutable std::mutex mutex_;
    SandboxAdRequestNetwork* network_;
    std::uint64_t generation_ = 0;
    bool loaded_ = false;
    bool destroyed_ = false;
    int shows_ = 0;
};

}  // namespace mirewind::ads
