/*
 * Builds the sandbox network only when Network() or Sandbox() first finds none, then hands out
 * whichever network is current.
 */
#include "platform/ads/VideoAds.h"

#include "platform/ads/SandboxVideoAdNetwork.h"
#include "platform/engine/Runtime.h"

namespace mirewind::ads {

VideoAds::VideoAds(engine::Runtime& runtime) : runtime_(runtime) {}

VideoAds::~VideoAds() = default;

VideoAdNetwork& VideoAds::Network() {
    if (!network_)
        network_ = std::make_shared<SandboxVideoAdNetwork>(runtime_);
    return *network_;
}

SandboxVideoAdNetwork* VideoAds::Sandbox() {
    return dynamic_cast<SandboxVideoAdNetwork*>(&Network());
}

void VideoAds::Replace(std::shared_ptr<VideoAdNetwork> network) {
    // References got earlier from Network() stay valid, because the old object moves to retired_
    // instead of being destroyed.
    if (network_)
        retired_.push_back(std::move(network_));
    network_ = std::move(network);
}

}  // namespace mirewind::ads
