#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include "app/ReplayFile.h"
#include "app/WebPlay.h"

namespace mirewind::engine {
class Runtime;
class View;
}  // namespace mirewind::engine

namespace mirewind {

class WebServer;
struct WebMessage;

// A replay shown in the browser viewer of play --web: the recorded frames play at a speed,
// their view streamed to every page, and any page can pause, step, change the speed and seek.
// A seek forward plays on headless to the frame asked for, a seek back plays from the start
// again in a new run (made by `makeRun`, its title loaded); either way the pages then get the
// view of that frame and the stream goes on from there. No page gives the game input: the
// recorded input is the only input. After each frame every page is told where the replay
// is: {"t":"replay","frame":F,"frames":N,"paused":P,"speed":S}.
class ReplayWeb {
  public:
    using MakeRun = std::function<std::unique_ptr<engine::Runtime>()>;

    ReplayWeb(const ReplayFile& replay, MakeRun makeRun, WebServer& server, double speed);
    ~ReplayWeb();
    ReplayWeb(const ReplayWeb&) = delete;
    ReplayWeb& operator=(const ReplayWeb&) = delete;

    // False when no run could be made.
    bool Ready() const { return runtime_ != nullptr; }
    void HandleEvents();
    // While playing: one frame, its view to the pages. At the last frame the replay pauses.
    void Advance();
    bool Playing() const { return !paused_ && frame_ < replay_.outcome.frames; }
    double Speed() const { return speed_; }
    // Real seconds a frame takes at speed 1.
    double FrameSeconds() const;
    std::int64_t Frame() const { return frame_; }

  private:
    void Restart();
    // One frame without sending its view.
    void StepQuietly();
    void SeekTo(std::int64_t frame);
    void Handle(int page, const WebMessage& message);
    void Broadcast();
    void Tell(int page);

    const ReplayFile& replay_;
    MakeRun makeRun_;
    WebServer& server_;
    double speed_;
    bool paused_ = false;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<engine::View> view_;
    std::optional<ReplayFile::Frames> frames_;
    ReplayFrame next_;
    bool more_ = false;
    std::int64_t frame_ = 0;
    std::vector<int> pages_;
};

// `mirewind replay FILE --web`: serves the viewer, prints its address, and shows the replay
// until a stop signal. Answers the exit status.
int RunReplayWeb(const ReplayFile& replay, const ReplayWeb::MakeRun& makeRun,
                 const WebPlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace mirewind
