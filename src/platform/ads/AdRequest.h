#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirewind::ads {

// What the ad-request network is told with every load: the devices that must only ever get
// test ads, keywords for targeting, whether the app asks for child-directed treatment, and
// free key/value extras for the network.
class AdRequest {
  public:
    AdRequest& AddTestDevice(std::string deviceId);
    AdRequest& AddKeyword(std::string keyword);
    AdRequest& TagForChildDirectedTreatment(bool childDirected);
    AdRequest& AddExtra(std::string key, std::string value);

    const std::vector<std::string>& TestDevices() const { return testDevices_; }
    const std::vector<std::string>& Keywords() const { return keywords_; }
    // Empty while the tag was never set.
    std::optional<bool> ChildDirectedTreatment() const { return childDirected_; }
    // In the order they were added; a key added twice keeps its last value.
    const std::vector<std::pair<std::string, std::string>>& Extras() const { return extras_; }
    // The value of extra `key`, or empty when there is none.
    std::optional<std::string> Extra(const std::string& key) const;

  private:
    std::vector<std::string> testDevices_;
    std::vector<std::string> keywords_;
    std::optional<bool> childDirected_;
    std::vector<std::pair<std::string, std::string>> extras_;
};

}  // namespace mirewind::ads
