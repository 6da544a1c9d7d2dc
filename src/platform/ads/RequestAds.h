#pragma once

#include <memory>

#include "platform/ads/AdRequestNetwork.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::ads {

class SandboxAdRequestNetwork;

// Where game code finds the ad-request network of the run: a runtime service holding one
// network, the sandbox unless something else was put in its place.
class RequestAds {
  public:
    explicit RequestAds(engine::Runtime& runtime);
    ~RequestAds();
    RequestAds(const RequestAds&) = delete;
    RequestAds& operator=(const RequestAds&) = delete;

    AdRequestNetwork& Network();
    // The network when it is a sandbox, for scripting it; nullptr when another kind of
    // network was put in its place.
    SandboxAdRequestNetwork* Sandbox();
    // Puts `network` in place of the current one; nullptr brings back a fresh sandbox.
    void Replace(std::shared_ptr<AdRequestNetwork> network);

  private:
    engine::Runtime& runtime_;
    std::shared_ptr<AdRequestNetwork> network_;
};

}  // namespace mirewind::ads
