/*
 * Drives one run of the game from recorded input and shows it to all joined pages. RunReplayWeb
 * loops on the calling thread: HandleEvents applies what the pages sent, Advance steps one frame
 * and sends its view, and a wait keeps the pace. Frame number, pause and speed are shared, so one
 * page's seek moves them all. Restart puts the run, its view, the record reader and the frame
 * counter back to the start together; if no run can be made, the loop ends.
 */
#include "app/ReplayWeb.h"

#include <algorithm>
#include <chrono>
#include <ostream>

#include <fmt/format.h>

#include "app/Play.h"
#include "app/WebMessage.h"
#include "app/WebServer.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/WebRequestService.h"
#include "platform/engine/view/View.h"

namespace mirewind {

ReplayWeb::ReplayWeb(const ReplayFile& replay, MakeRun makeRun, WebServer& server, double speed)
    : replay_(replay), makeRun_(std::move(makeRun)), server_(server), speed_(speed) {
    Restart();
}

ReplayWeb::~ReplayWeb() = default;

void ReplayWeb::Restart() {
    // The view was built on the old run, so it goes first, and the old run is gone before makeRun_
    // makes another. Pause, speed and joined pages are kept.
    view_.reset();
    runtime_.reset();
    runtime_ = makeRun_();
    frames_.emplace(replay_);
    // next_ holds one recorded frame read ahead; more_ says whether it is still to be played.
    more_ = frames_->Next(next_);
    frame_ = 0;
    if (runtime_)
        view_ = std::make_unique<engine::View>(*runtime_);
}

double ReplayWeb::FrameSeconds() const {
    return runtime_ ? runtime_->GetTime().FrameTime() : 1.0 / 60.0;
}

void ReplayWeb::StepQuietly() {
    engine::Runtime::Scope scope(*runtime_);
    FinishTransfers(runtime_->Service<engine::WebRequestService>());
    FixWallClock(*runtime_, std::chrono::system_clock::time_point(
                                std::chrono::microseconds(replay_.clockStartMicros)));
    // Frames without input are not in the recording, so next_ waits for its number. With
    // next_.frame at 12, frames 0 to 11 step with nothing queued; the record is queued just before
    // frame 12 steps, then the following one is read.
    if (more_ && next_.frame == frame_) {
        runtime_->Service<engine::InputQueue>().Queue(next_.input);
        more_ = frames_->Next(next_);
    }
    runtime_->Step();
    ++frame_;
}

void ReplayWeb::Advance() {
    if (!Playing())
        return;
    StepQuietly();
    // Pausing here means a later seek back from the end stays still until a page resumes.
    if (frame_ >= replay_.outcome.frames)
        paused_ = true;
    Broadcast();
}

void ReplayWeb::SeekTo(std::int64_t frame) {
    frame = std::min(frame, replay_.outcome.frames);
    // A run only steps forward. From frame 100, a seek to 130 takes 30 steps; a seek to 40 takes a
    // new run and 40 steps. Either way one view is sent, after the last step.
    if (frame < frame_) {
        Restart();
        if (!runtime_)
            return;
    }
    while (frame_ < frame)
        StepQuietly();
    Broadcast();
}

void ReplayWeb::Broadcast() {
    // After a new run the view's first frame is a full one, which replaces what a page holds.
    server_.Broadcast(view_->Frame());
    for (int page : pages_)
        Tell(page);
}

// Reports Playing() rather than paused_, so at the last frame a page is told the replay is paused
// even after it asked to resume.
void ReplayWeb::Tell(int page) {
    server_.SendNotice(page,
                       fmt::format(R"({{"t":"replay","frame":{},"frames":{},"paused":{},)"
                                   R"("speed":{}}})",
                                   frame_, replay_.outcome.frames, Playing() ? 0 : 1, speed_));
}

void ReplayWeb::HandleEvents() {
    using Kind = WebServer::Event::Kind;
    for (const WebServer::Event& event : server_.TakeEvents()) {
        switch (event.kind) {
            case Kind::Joined:
                pages_.push_back(event.session);
                server_.SendFull(event.session, view_->Full());
                Tell(event.session);
                break;
            case Kind::NeedsFull:
                server_.SendFull(event.session, view_->Full());
                break;
            case Kind::Left:
                std::erase(pages_, event.session);
                break;
            case Kind::Message:
                Handle(event.session, event.message);
                break;
        }
        // A seek back may have failed to make a run, leaving no view for the remaining events to
        // use.
        if (!runtime_)
            return;
    }
}

void ReplayWeb::Handle(int page, const WebMessage& message) {
    switch (message.kind) {
        case WebMessage::Kind::Pause:
            paused_ = message.down;
            break;
        case WebMessage::Kind::Speed:
            speed_ = message.value;
            break;
        case WebMessage::Kind::Step:
            // A step is of a paused replay: it runs the frames asked for and stays paused.
            paused_ = true;
            SeekTo(frame_ + message.frames);
            return;
        case WebMessage::Kind::Seek:
            SeekTo(message.seek);
            return;
        default:
            // The recorded input is the replay's only input.
            server_.SendNotice(page, R"({"t":"refused","why":"a replay takes no input"})");
            return;
    }
    // While paused no frame goes out to carry the new state, so it is told here. Step and Seek
    // return earlier because SeekTo has already told the pages.
    for (int each : pages_)
        Tell(each);
}

int RunReplayWeb(const ReplayFile& replay, const ReplayWeb::MakeRun& makeRun,
                 const WebPlayOptions& options, std::ostream& out, std::ostream& err) {
    WebServer server(PageServerOptions(options));
    std::string problem;
    if (!server.Start(&problem)) {
        err << "replay: the viewer cannot be served: " << problem << "\n";
        return 1;
    }
    WebStopSignals signals;
    ReplayWeb viewer(replay, makeRun, server, options.speed);
    if (!viewer.Ready()) {
        server.Stop();
        return 1;
    }
    out << "replay: open " << server.Url() << std::endl;
    auto next = std::chrono::steady_clock::now();
    while (!WebStopSignals::Stopped()) {
        if (!viewer.Playing()) {
            // The wait is bounded so that a stop signal is noticed while paused.
            server.WaitForEvents(std::chrono::milliseconds(100));
            viewer.HandleEvents();
            if (!viewer.Ready())
                break;
            // Pacing restarts from now, so time spent paused is not counted as frames to catch up
            // on.
            next = std::chrono::steady_clock::now();
            continue;
        }
        viewer.HandleEvents();
        if (!viewer.Ready())
            break;
        viewer.Advance();
        // Speed is read anew each frame: a 1/60 s frame at speed 2 gets about 8.3 ms.
        WaitForNextFrame(next, viewer.FrameSeconds() / viewer.Speed());
    }
    server.Stop();
    out << fmt::format("replay: stopped at frame {} of {}", viewer.Frame(), replay.outcome.frames)
        << std::endl;
    return viewer.Ready() ? 0 : 1;
}

}  // namespace mirewind
