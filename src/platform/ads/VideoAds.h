#pragma once

#include <memory>
#include <vector>

#include "platform/ads/VideoAdNetwork.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::ads {

class SandboxVideoAdNetwork;

// Where game code finds the video-ad network of the run: a runtime service holding one
// network, the sandbox unless something else was put in its place.
class VideoAds {
  public:
    explicit VideoAds(engine::Runtime& runtime);
    ~VideoAds();
    VideoAds(const VideoAds&) = delete;
    VideoAds& operator=(const VideoAds&) = delete;

    VideoAdNetwork& Network();
    // The network when it is a sandbox, for scripting it; nullptr when another kind of
    // network was put in its place.
    SandboxVideoAdNetwork* Sandbox();
    // Puts `network` in place of the current one; nullptr brings back a fresh sandbox. The
    // network replaced is kept to the end of the run, so that a video it is showing still
    // reports its result.
    void Replace(std::shared_ptr<VideoAdNetwork> network);

  private:
    engine::Runtime& runtime_;
    std::shared_ptr<VideoAdNetwork> network_;
    std::vector<std::shared_ptr<VideoAdNetwork>> retired_;
};

}  // namespace mirewind::ads
