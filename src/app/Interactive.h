#pragma once

#include <deque>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/engine/view/View.h"
#include "platform/engine/view/ViewState.h"

namespace mirewind::engine {
class Button;
class Runtime;
}  // namespace mirewind::engine

namespace mirewind {

struct InteractiveOptions {
    int inFd = 0;  // the terminal to read keys from
    bool rawMode = true;
};

// Plays the running runtime (its first scene is already loaded) from the keyboard until q:
// raw terminal mode (restored on every way out, including signals SIGINT/SIGTERM), frames paced
// to real time (runtime.GetTime().FrameTime() per frame), the heads-up line redrawn in place.
// Answers the exit status (0 on q).
int RunInteractive(engine::Runtime& runtime, const InteractiveOptions& options, std::ostream& out);

// What a person types into a terminal, turned into what the game understands: keys held on the
// engine's keyboard, clicks on the interface's buttons by number, and the screen to show. A
// terminal sends no key-up, so a key typed is held for a while and then let go by itself; a
// repeat of the key while it is held keeps it held (docs/controls.md, "Terminal").
class TerminalPlay {
  public:
    // How long a key stays held after its first byte: long enough to reach the terminal's
    // first repeat, so a key held down does not stutter.
    static constexpr double kFirstHoldSeconds = 0.5;
    // How long each repeat keeps it held: more than the gap between two repeats.
    static constexpr double kRepeatHoldSeconds = 0.15;
    static constexpr size_t kLogLines = 8;
    static constexpr size_t kMaxButtons = 10;
    // The map of the surroundings above the heads-up line, where the scene has a player: rows,
    // and columns at most (fewer on a narrower terminal).
    static constexpr int kMapRows = 15;
    static constexpr int kMapColumns = 61;

    // One interface button as the numbered list shows it.
    struct MenuButton {
        std::string label;
        bool interactable = true;
        engine::Ref<engine::Button> button;
    };

    explicit TerminalPlay(engine::Runtime& runtime);
    ~TerminalPlay();
    TerminalPlay(const TerminalPlay&) = delete;
    TerminalPlay& operator=(const TerminalPlay&) = delete;

    // The bytes that arrived since the last call, before the next frame: presses keys, clicks
    // buttons, asks to quit. An escape sequence cut off at the end waits for the next call.
    void Type(std::string_view bytes);
    // Called before each frame: an escape that nothing followed since the last call is the
    // escape key, and keys whose hold is over are let go.
    void BeforeFrame();

    bool QuitAsked() const { return status_ >= 0; }
    // 0 after q; 130 after Ctrl-C (the terminal does not turn it into a signal in raw mode).
    int Status() const { return status_; }

    // The active and enabled buttons of the open scenes in hierarchy order, the first ten.
    std::vector<MenuButton> Buttons() const;
    // How many more there are than the list shows.
    size_t HiddenButtons() const;

    // The display, one string per line, each cut to `width` characters (0: not cut): the map
    // (TerminalMap) and its legend where the scene has a player, the heads-up line, the
    // buttons, the keys and the log. The map is read from the view of the world as of the
    // last frame.
    std::vector<std::string> Screen(size_t width);

  private:
    void Key(std::string_view name);
    void Hold(std::string_view name);
    void Click(size_t index);
    void DecodePending(bool final);
    void TakeLogLines();

    engine::Runtime& runtime_;
    std::string pending_;
    bool pendingSeen_ = false;  // the pending bytes were there before this call already
    std::map<std::string, double, std::less<>> heldUntil_;
    int status_ = -1;
    engine::LogCapture capture_;
    // What the map is drawn from; the view is read only when the screen is drawn, and each
    // reading brings the state up to that frame.
    engine::View view_;
    engine::ViewState viewState_;
    std::deque<std::string> log_;  // the lines the box shows, ready to print
};

}  // namespace mirewind
