/*
 * Builds the sandbox network on first use and hands out that same one until Replace swaps it.
 */
#include "platform/ads/RequestAds.h"

#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/engine/Runtime.h"

namespace mirewind::ads {

RequestAds::RequestAds(engine::Runtime& runtime) : runtime_(runtime) {}

RequestAds::~RequestAds() = default;

AdRequestNetwork& RequestAds::Network() {
    if (!network_)
        network_ = std::make_shared<SandboxAdRequestNetwork>(runtime_);
    return *network_;
}

SandboxAdRequestNetwork* RequestAds::Sandbox() {
    // Goes through Network, so asking for the sandbox also creates it when none is held.
    return dynamic_cast<SandboxAdRequestNetwork*>(&Network());
}

void RequestAds::Replace(std::shared_ptr<AdRequestNetwork> network) {
    network_ = std::move(network);
}

}  // namespace mirewind::ads
