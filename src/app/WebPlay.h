#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/WebServer.h"

namespace mirewind::engine {
class Runtime;
class View;
}  // namespace mirewind::engine

namespace mirewind {

class Autopilot;

struct WebPlayOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    bool autopilot = false;  // the autopilot plays until a page takes the controls
    double speed = 1.0;      // real seconds per game second, divided
    // Frames run only when the page in control asks ({"t":"step"}), for tests that drive the
    // game's time themselves.
    bool framesOnRequest = false;
    std::uint32_t seed = 1;      // the autopilot's
    std::filesystem::path page;  // the built page; empty: the build's
};

// A running game that pages watch and one of them plays (docs/controls.md, "In the browser").
// Each frame's view goes to every page; a page that joins gets the whole view, then what
// changes. One player has the controls at a time: the autopilot when asked for, else the first
// page; a page that sends {"t":"control"} takes them, and a player that loses them (or leaves)
// lets go of every key, stick and button it held. Input of a page without the controls is
// dropped. Everything here runs on the game's thread; the server hands over what came.
class WebPlay {
  public:
    // The controller when it is the autopilot.
    static constexpr int kAutopilot = -1;

    WebPlay(engine::Runtime& runtime, WebServer& server, const WebPlayOptions& options);
    ~WebPlay();
    WebPlay(const WebPlay&) = delete;
    WebPlay& operator=(const WebPlay&) = delete;

    // Takes what the pages sent, in order: joins, input, control, and (on request) frames.
    void HandleEvents();
    // One frame of the game, its view to the pages.
    void RunFrame();

    int Controller() const { return controller_; }
    size_t Pages() const { return pages_.size(); }
    std::int64_t FramesRun() const { return frames_; }
    std::uint64_t BytesSent() const { return bytesSent_; }

  private:
    struct Held {
        std::set<std::string> keys;
        std::set<std::string> axes;
        std::set<std::uint64_t> touches;
    };

    void Handle(const WebServer::Event& event);
    void Input(int session, const WebMessage& message);
    void GiveControl(int to);
    void LetGo(int from);
    void SendRoles();

    engine::Runtime& runtime_;
    WebServer& server_;
    WebPlayOptions options_;
    std::unique_ptr<engine::View> view_;
    std::unique_ptr<Autopilot> autopilot_;
    std::vector<int> pages_;  // in the order they joined
    std::map<int, Held> held_;
    int controller_ = 0;                              // 0: nobody
    std::vector<std::pair<int, std::int64_t>> seen_;  // (page, seq) applied by the next frame
    std::int64_t frames_ = 0;
    std::uint64_t bytesSent_ = 0;
};

// The stop signals (SIGINT, SIGTERM) end a page session's loop while it lives; the handlers
// before it come back after.
class WebStopSignals {
  public:
    WebStopSignals();
    ~WebStopSignals();
    WebStopSignals(const WebStopSignals&) = delete;
    WebStopSignals& operator=(const WebStopSignals&) = delete;
    static bool Stopped();

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// The page server's options for a session's.
WebServer::Options PageServerOptions(const WebPlayOptions& options);
// Sleeps until `next` moved on by `seconds`; a frame further behind than a quarter second is
// not made up in a burst (the game slows down instead).
void WaitForNextFrame(std::chrono::steady_clock::time_point& next, double seconds);

// `mirewind play --web`: serves the page, prints its address with the token, and plays until
// a stop signal (SIGINT, SIGTERM). Answers the exit status.
int RunWebPlay(engine::Runtime& runtime, const WebPlayOptions& options, std::ostream& out,
               std::ostream& err);

}  // namespace mirewind
