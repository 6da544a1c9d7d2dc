/*
 * Collects the data of an ad request through setters that return the request itself, so calls can
 * be chained. Test devices and keywords are appended as given, duplicates included, while extras
 * are unique by key.
 */
#include "platform/ads/AdRequest.h"

#include <algorithm>

namespace mirewind::ads {

AdRequest& AdRequest::AddTestDevice(std::string deviceId) {
    testDevices_.push_back(std::move(deviceId));
    return *this;
}

AdRequest& AdRequest::AddKeyword(std::string keyword) {
    keywords_.push_back(std::move(keyword));
    return *this;
}

AdRequest& AdRequest::TagForChildDirectedTreatment(bool childDirected) {
    childDirected_ = childDirected;
    return *this;
}

AdRequest& AdRequest::AddExtra(std::string key, std::string value) {
    auto it = std::find_if(extras_.begin(), extras_.end(),
                           [&](const auto& extra) { return extra.first == key; });
    // Overwriting in place keeps the key's first position: adding a=1, b=2, a=3 leaves a=3, b=2.
    if (it != extras_.end())
        it->second = std::move(value);
    else
        extras_.emplace_back(std::move(key), std::move(value));
    return *this;
}

std::optional<std::string> AdRequest::Extra(const std::string& key) const {
    auto it = std::find_if(extras_.begin(), extras_.end(),
                           [&](const auto& extra) { return extra.first == key; });
    if (it == extras_.end())
        return std::nullopt;
    return it->second;
}

}  // namespace mirewind::ads
