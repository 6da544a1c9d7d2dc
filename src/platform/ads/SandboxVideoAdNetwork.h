#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/ads/VideoAdNetwork.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::ads {

// The video-ad network of headless runs: no video plays, but it answers as a real network does.
// A show reports its result after a delay of game time, from a system of the runtime (so on
// the main thread, in a later frame than the Show); a show that cannot be made reports Failed
// in the next frame. While a video shows, nothing is ready and a second show fails.
//
// Settings, read when it is made:
//   ads.video.supported          bool, default true
//   ads.video.initializeOnStart  bool, default true: started at launch, as the engine's own
//                                ad service does, without waiting for Initialize
//   ads.video.defaultPlacement   default "rewardedVideo"
//   ads.video.ready              list of the placements that have a video ready; default: the
//                                default placement
//   ads.video.outcome            "finished" | "skipped" | "failed", default "finished"
//   ads.video.delay              seconds of game time from a show to its result, default 0
// Tests change all of these through the setters.
class SandboxVideoAdNetwork : public VideoAdNetwork {
  public:
    explicit SandboxVideoAdNetwork(engine::Runtime& runtime);
    ~SandboxVideoAdNetwork() override;
    SandboxVideoAdNetwork(const SandboxVideoAdNetwork&) = delete;
    SandboxVideoAdNetwork& operator=(const SandboxVideoAdNetwork&) = delete;

    bool IsSupported() const override { return supported_; }
    // Ignored, with a warning, where the network is not supported.
    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsInitialized() const override { return initialized_; }
    const std::string& DefaultPlacement() const override { return defaultPlacement_; }
    using VideoAdNetwork::IsReady;
    bool IsReady(const std::string& placement) const override;
    void Show(const std::string& placement, ShowOptions options) override;

    void SetSupported(bool supported) { supported_ = supported; }
    void SetReady(const std::string& placement, bool ready);
    // The result of every show from the next one on; a show already running keeps its own.
    void SetNextOutcome(ShowResult result) { outcome_ = result; }
    // Negative values count as 0.
    void SetDelay(float seconds);

    bool IsShowing() const { return showing_; }
    // The placements of the videos shown (those that started), oldest first.
    const std::vector<std::string>& Shows() const { return shows_; }
    void ClearShows() { shows_.clear(); }
    // What the last Initialize was given.
    const std::string& GameId() const { return gameId_; }
    bool TestMode() const { return testMode_; }

  private:
    struct Pending {
        double dueAt;
        std::int64_t shownInFrame;
        ShowResult result;
        bool endsShow;
        std::function<void(ShowResult)> callback;
    };
    void Configure();
    void Report(ShowResult result, float delay, bool endsShow, ShowOptions& options);
    void Deliver();

    engine::Runtime& runtime_;
    int system_ = 0;
    bool supported_ = true;
    bool initialized_ = false;
    std::string defaultPlacement_ = "rewardedVideo";
    std::set<std::string, std::less<>> ready_;
    ShowResult outcome_ = ShowResult::Finished;
    float delay_ = 0.0f;
    bool showing_ = false;
    std::vector<Pending> pending_;
    std::vector<std::string> shows_;
    std::string gameId_;
    bool testMode_ = false;
};

}  // namespace mirewind::ads
