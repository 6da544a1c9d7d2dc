/*
 * Runs a game whose picture goes to browser pages and whose input comes from one of them, or from
 * the autopilot. RunWebPlay starts the server, then loops until a stop signal: events from the
 * server change the page list, the controls or the input queue, and a frame steps the game and
 * sends out its view. In real time the loop paces the frames; on request they run inside event
 * handling, when the page in control asks. What a page holds down is recorded as its input passes
 * through, so it can be released when the controls move on or the page leaves.
 */
#include "app/WebPlay.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include <fmt/format.h>

#include "BuildPaths.h"
#include "app/Autopilot.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/WebRequestService.h"
#include "platform/engine/view/View.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchJoystick.h"

namespace mirewind {

namespace {

using WebPlayClock = std::chrono::steady_clock;

// Frames further behind real time than this are not made up in a burst: the game slows down.
constexpr auto kWebPlayMostBehind = std::chrono::milliseconds(250);

// The number of the signal that came, 0 while none has. The handler may interrupt the loop at any
// point, so the two share nothing but this atomic.
std::atomic<int> gWebPlayStop{0};

// Only stores the number: a signal handler must not lock, allocate or print.
extern "C" void OnWebPlayStop(int signal) {
    gWebPlayStop = signal;
}

// Drives the open transfers until they have all finished, as a headless session does, so
// that frames on request do not depend on how fast the loopback answers.
void FinishWebPlayTransfers(engine::WebRequestService& net) {
    // One limit for the whole wait, not for each transfer; when it runs out, the frame goes ahead
    // with the transfers still open.
    const auto giveUp = WebPlayClock::now() + std::chrono::seconds(30);
    while (net.ActiveCount() > 0 && WebPlayClock::now() < giveUp) {
        net.WaitForActivity(20);
        net.Poll();
    }
}

}  // namespace

WebStopSignals::WebStopSignals() {
    // Cleared before the handlers go in, so a stop from an earlier session does not end this one
    // and a signal that arrives after them is not wiped out.
    gWebPlayStop = 0;
    struct sigaction action {};
    action.sa_handler = OnWebPlayStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
}

WebStopSignals::~WebStopSignals() {
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
}

bool WebStopSignals::Stopped() {
    return gWebPlayStop != 0;
}

WebPlay::WebPlay(engine::Runtime& runtime, WebServer& server, const WebPlayOptions& options)
    : runtime_(runtime),
      server_(server),
      options_(options),
      view_(std::make_unique<engine::View>(runtime)) {
    // With the autopilot the controller is -1 rather than 0, so the first page to join only
    // watches until it asks for the controls.
    if (options.autopilot) {
        autopilot_ = std::make_unique<Autopilot>(runtime, options.seed);
        controller_ = kAutopilot;
    }
    // The stream starts with a full frame; a page that joins later is sent Full().
    view_->Frame();
}

WebPlay::~WebPlay() = default;

void WebPlay::HandleEvents() {
    for (const WebServer::Event& event : server_.TakeEvents())
        Handle(event);
}

void WebPlay::Handle(const WebServer::Event& event) {
    using Kind = WebServer::Event::Kind;
    const int page = event.session;
    switch (event.kind) {
        case Kind::Joined:
            // The page is listed and given its (empty) record first: SendRoles walks pages_, so
            // the newcomer hears its own role too, after its full view.
            pages_.push_back(page);
            held_[page];
            if (controller_ == 0)
                controller_ = page;
            server_.SendFull(page, view_->Full());
            SendRoles();
            break;
        case Kind::NeedsFull:
            server_.SendFull(page, view_->Full());
            break;
        case Kind::Left:
            // Has to come before the record is erased, since the record says what to release. For
            // a page without the controls it is empty and nothing is sent.
            LetGo(page);
            std::erase(pages_, page);
            held_.erase(page);
            // The controls pass to the page that joined earliest of those left: with pages 1, 2
            // and 3, when 1 leaves, 2 plays. An autopilot in control stays there.
            if (controller_ == page)
                controller_ = pages_.empty() ? 0 : pages_.front();
            SendRoles();
            break;
        case Kind::Message:
            if (event.message.kind == WebMessage::Kind::Control) {
                GiveControl(page);
            } else if (event.message.kind == WebMessage::Kind::Step) {
                if (!options_.framesOnRequest) {
                    server_.Disconnect(page, "bad message: this session runs in real time");
                } else if (controller_ == page) {
                    // The frames run here, in the middle of the batch, so input sent before the
                    // step is in the queue for its first frame and input sent after it waits for a
                    // later one.
                    for (int i = 0; i < event.message.frames; ++i)
                        RunFrame();
                }
            } else if (controller_ == page) {
                Input(page, event.message);
            }
            break;
    }
}

// Passes the input on and keeps the page's record in step with it, which is what LetGo relies on.
// Pause, speed and seek mean nothing in a live game and return before their count could be noted.
void WebPlay::Input(int page, const WebMessage& message) {
    auto& input = runtime_.Service<engine::InputQueue>();
    Held& held = held_[page];
    switch (message.kind) {
        case WebMessage::Kind::Key:
            input.Key(message.name, message.down);
            if (message.down)
                held.keys.insert(message.name);
            else
                held.keys.erase(message.name);
            break;
        case WebMessage::Kind::Axis:
            input.Axis(message.name, message.value);
            // The axis stays recorded even when its value is back at 0; LetGo then just sends 0
            // once more.
            held.axes.insert(message.name);
            break;
        case WebMessage::Kind::Touch:
            input.Touch(message.id, message.phase, message.position);
            if (message.phase == engine::TouchPhase::Up)
                held.touches.erase(message.id.Packed());
            else
                held.touches.insert(message.id.Packed());
            break;
        case WebMessage::Kind::Click:
            input.Click(message.id);
            break;
        case WebMessage::Kind::Control:
        case WebMessage::Kind::Step:
        case WebMessage::Kind::Pause:
        case WebMessage::Kind::Speed:
        case WebMessage::Kind::Seek:
            return;
    }
    // Kept until RunFrame has stepped the game, which then answers with the frame's number.
    if (message.seq)
        seen_.emplace_back(page, *message.seq);
}

void WebPlay::GiveControl(int to) {
    if (controller_ == to)
        return;
    // Releases the old player's input while controller_ still names that player. With nobody in
    // control (0) there is no record and nothing happens.
    LetGo(controller_);
    controller_ = to;
    SendRoles();
}

void WebPlay::LetGo(int from) {
    auto& input = runtime_.Service<engine::InputQueue>();
    if (from == kAutopilot) {
        // The autopilot does not come back: it lets go of every stick and button it may hold.
        autopilot_.reset();
        for (auto* stick : runtime_.GetWorld().FindComponents<touch::TouchJoystick>(true))
            input.Touch(stick->Id(), engine::TouchPhase::Up);
        for (auto* button : runtime_.GetWorld().FindComponents<touch::TouchButton>(true))
            input.Touch(button->Id(), engine::TouchPhase::Up);
        return;
    }
    // Nobody (0) has no record here, so there is nothing to release.
    auto it = held_.find(from);
    if (it == held_.end())
        return;
    for (const std::string& key : it->second.keys)
        input.Key(key, false);
    for (const std::string& axis : it->second.axes)
        input.Axis(axis, 0.0f);
    for (std::uint64_t control : it->second.touches)
        input.Touch(engine::ObjectId::FromPacked(control), engine::TouchPhase::Up);
    // Emptied but not removed: the page may still be watching, and a second call must not release
    // the same things again.
    it->second = {};
}

void WebPlay::SendRoles() {
    // Each page gets its own answer. With pages 1 and 2 and page 1 in control, page 1 is sent
    // "control":1 and page 2 "control":0, both with "pages":2. Doubled braces are how fmt writes a
    // single one.
    for (int page : pages_)
        server_.SendNotice(
            page, fmt::format(R"({{"t":"role","control":{},"autopilot":{},)"
                              R"("onRequest":{},"pages":{}}})",
                              controller_ == page ? 1 : 0, controller_ == kAutopilot ? 1 : 0,
                              options_.framesOnRequest ? 1 : 0, pages_.size()));
}

void WebPlay::RunFrame() {
    auto& net = runtime_.Service<engine::WebRequestService>();
    // On request, the transfers finish before the step, so the same requests give the same frames.
    // In real time the wait is short and the frame runs whether or not they have finished.
    if (options_.framesOnRequest)
        FinishWebPlayTransfers(net);
    else if (net.ActiveCount() > 0)
        net.WaitForActivity(2);
    runtime_.Step();
    ++frames_;
    if (autopilot_ && controller_ == kAutopilot)
        autopilot_->Tick();
    const std::string_view frame = view_->Frame();
    // Counts the frame once for each page, so 2000 bytes to 3 pages add 6000. Full views and
    // notices are not counted.
    bytesSent_ += frame.size() * pages_.size();
    server_.Broadcast(frame);
    // Sent after the broadcast, and the server handles both in that order, so the frame is passed
    // on before the notice about it. A notice for a page that has left meanwhile is dropped.
    const auto count = runtime_.GetTime().FrameCount();
    for (const auto& [page, seq] : seen_)
        server_.SendNotice(page, fmt::format(R"({{"t":"seen","seq":{},"frame":{}}})", seq, count));
    seen_.clear();
}

WebServer::Options PageServerOptions(const WebPlayOptions& options) {
    WebServer::Options serverOptions;
    serverOptions.host = options.host;
    serverOptions.port = options.port;
    serverOptions.root =
        options.page.empty() ? std::filesystem::path(MIREWIND_WEB_DIR) : options.page;
    return serverOptions;
}

void WaitForNextFrame(std::chrono::steady_clock::time_point& next, double seconds) {
    // Moves on from the planned time, not from now, so small delays are made up. With 20 ms frames
    // and `next` going from 1000 to 1020: at 1010 it sleeps 10 ms; at 1100 it returns at once and
    // later frames catch up; at 1300 it is 280 ms behind, so the plan restarts at 1300.
    next +=
        std::chrono::duration_cast<WebPlayClock::duration>(std::chrono::duration<double>(seconds));
    const auto now = WebPlayClock::now();
    if (now - next > kWebPlayMostBehind)
        next = now;
    else
        std::this_thread::sleep_until(next);
}

int RunWebPlay(engine::Runtime& runtime, const WebPlayOptions& options, std::ostream& out,
               std::ostream& err) {
    WebServer server(PageServerOptions(options));
    std::string problem;
    if (!server.Start(&problem)) {
        err << "play: the page cannot be served: " << problem << "\n";
        return 1;
    }
    WebStopSignals signals;
    WebPlay play(runtime, server, options);
    if (options.host != "127.0.0.1" && options.host != "localhost" && options.host != "::1")
        err << "play: listening on " << options.host
            << ", not only the loopback: anyone who has the address with its token can play\n";
    // std::endl flushes, so a program reading the output through a pipe gets the address while the
    // loop is still running.
    out << "play: open " << server.Url() << std::endl;

    // A speed of 2 halves the real time per frame. The lower bound keeps a speed of 0 or less from
    // dividing by zero or giving a negative wait.
    const double frameSeconds = runtime.GetTime().FrameTime() / std::max(options.speed, 1e-3);
    auto next = WebPlayClock::now();
    while (!WebStopSignals::Stopped()) {
        if (options.framesOnRequest) {
            // The wait ends after 100 ms even without events, so a stop signal is noticed while
            // the pages are silent.
            server.WaitForEvents(std::chrono::milliseconds(100));
            play.HandleEvents();
            continue;
        }
        // Events come first, so input that has already arrived counts in this very frame.
        play.HandleEvents();
        play.RunFrame();
        WaitForNextFrame(next, frameSeconds);
    }
    // Tells the pages and ends the network thread before the totals are printed; the server's
    // destructor then finds nothing left to stop.
    server.Stop();
    out << fmt::format("play: stopped after {} frames; {} bytes of view sent", play.FramesRun(),
                       play.BytesSent())
        << std::endl;
    return 0;
}

}  // namespace mirewind
