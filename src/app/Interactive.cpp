#include "app/Interactive.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "app/Hud.h"
#include "app/TerminalMap.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr char kEscape = '\x1b';
constexpr char kCtrlC = '\x03';
constexpr int kCtrlCStatus = 128 + SIGINT;
constexpr size_t kMaxLabel = 24;
// The screen is drawn at most this often, whatever the frame rate.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// Frames further behind real time than this are not made up in a burst: the game slows down.
constexpr auto kMostBehind = std::chrono::milliseconds(250);
// Bytes read from the terminal in one frame at most; the rest waits for the next frame.
constexpr size_t kMostBytesPerFrame = 4096;

// Two lines that fit on a terminal of 80 columns.
constexpr const char* kHelp[] = {
    "keys    w/a/s/d walk  W/A/S/D run  arrows aim  j fire  e aim  r reload  f run",
    "        space  1-9,0 press the button of that number  q quit",
};

// ---- the display

// Control characters from scene data or the log would move the cursor or change the colours.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        out += (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') ? ' ' : c;
    return out;
}

// Columns a code point takes on a terminal: the wide ranges of East Asian scripts take two.
int Columns(char32_t cp) {
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The longest start of `text` (UTF-8) that fits in `width` columns; 0 does not cut. A line
// that wrapped would push the rest of the display down and break the redraw in place.
std::string Cut(const std::string& text, size_t width) {
    if (width == 0)
        return text;
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
        length = std::min(length, text.size() - i);
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const auto columns = static_cast<size_t>(Columns(cp));
        if (used + columns > width)
            break;
        used += columns;
        i += length;
    }
    return text.substr(0, i);
}

// A label on one line: runs of white space become one space; long labels are shortened.
std::string Label(std::string_view text) {
    std::string out;
    for (char c : Printable(text)) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (Cut(out, kMaxLabel).size() < out.size())
        out = Cut(out, kMaxLabel - 1) + "~";
    return out;
}

// What a button says: the first text under it, else its object's name.
std::string ButtonLabel(const engine::Button& button) {
    for (engine::Text* text : button.gameObject().GetComponentsInChildren<engine::Text>()) {
        std::string label = Label(text->GetText());
        if (!label.empty())
            return label;
    }
    return Label(button.gameObject().Name());
}

char Digit(size_t index) {
    return index == 9 ? '0' : static_cast<char>('1' + index);
}

// ---- the terminal

// The one terminal a run puts in raw mode, for the signal handler to restore.
volatile sig_atomic_t gSignal = 0;
volatile sig_atomic_t gTerminalFd = -1;
termios gSaved{};

extern "C" void OnStopSignal(int signal) {
    if (gSignal != 0) {
        // Asked twice while a frame takes long: stop the hard way.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    gSignal = signal;
    if (gTerminalFd >= 0)
        ::tcsetattr(gTerminalFd, TCSANOW, &gSaved);
}

// Raw input while it lives: keys arrive one by one, unechoed, with Ctrl-C as a byte. The
// output keeps its line endings.
class RawTerminal {
  public:
    bool Enter(int fd) {
        if (::tcgetattr(fd, &gSaved) != 0)
            return false;
        termios raw = gSaved;
        raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        gTerminalFd = fd;
        if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
            gTerminalFd = -1;
            return false;
        }
        return true;
    }
    ~RawTerminal() {
        if (gTerminalFd >= 0)
            ::tcsetattr(gTerminalFd, TCSANOW, &gSaved);
        gTerminalFd = -1;
    }
};

// The stop signals answered by a clean way out while it lives; the handlers before it after.
class StopSignals {
  public:
    StopSignals() {
        gSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~StopSignals() {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[std::size(kSignals)]{};
};

// The game's log goes to the display's box while it lives, not over the display.
class QuietConsole {
  public:
    QuietConsole() { engine::Log::SetConsoleEnabled(false); }
    ~QuietConsole() { engine::Log::SetConsoleEnabled(true); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;
};

enum class ReadResult { Bytes, End, Failed };

// What has arrived on `fd`, without waiting; End once the other side has closed.
ReadResult ReadPending(int fd, std::string& bytes) {
    char buffer[512];
    while (bytes.size() < kMostBytesPerFrame) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ReadResult::Failed;
        if (p.revents & POLLNVAL) {
            errno = EBADF;
            return ReadResult::Failed;
        }
        if (ready == 0)
            return ReadResult::Bytes;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return ReadResult::Failed;
        if (n == 0)
            return ReadResult::End;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return ReadResult::Bytes;
}

struct ScreenSize {
    size_t columns = 0;  // 0: unknown, lines are not cut
    size_t rows = 0;
};

ScreenSize SizeOf(int fd) {
    winsize size{};
    for (int candidate : {fd, STDOUT_FILENO}) {
        if (::ioctl(candidate, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            return {size.ws_col, size.ws_row};
    }
    return {};
}

// Cursor home, each line over the old one with the rest of it cleared, then the rest of the
// screen cleared: the display changes in place without a flicker of a cleared screen.
void Draw(std::ostream& out, TerminalPlay& play, const ScreenSize& size) {
    std::vector<std::string> lines = play.Screen(size.columns);
    if (size.rows > 1 && lines.size() > size.rows - 1)
        lines.resize(size.rows - 1);
    std::string text = "\x1b[H";
    for (const auto& line : lines)
        text += line + "\x1b[K\n";
    text += "\x1b[J";
    out << text << std::flush;
}

}  // namespace

// ---- TerminalPlay

TerminalPlay::TerminalPlay(engine::Runtime& runtime) : runtime_(runtime), view_(runtime) {}

TerminalPlay::~TerminalPlay() {
    auto& input = runtime_.Service<engine::InputQueue>();
    for (const auto& [name, until] : heldUntil_)
        input.Key(name, false);
}

void TerminalPlay::Type(std::string_view bytes) {
    if (bytes.empty() || QuitAsked())
        return;
    pending_ += bytes;
    pendingSeen_ = false;
    DecodePending(false);
}

void TerminalPlay::BeforeFrame() {
    if (!pending_.empty()) {
        if (pendingSeen_)
            DecodePending(true);
        else
            pendingSeen_ = true;
    }
    const double now = runtime_.GetTime().RealTimeSinceStart();
    auto& input = runtime_.Service<engine::InputQueue>();
    for (auto it = heldUntil_.begin(); it != heldUntil_.end();) {
        if (it->second > now) {
            ++it;
            continue;
        }
        input.Key(it->first, false);
        it = heldUntil_.erase(it);
    }
}

// Escape sequences: CSI (ESC [) and SS3 (ESC O) with parameters, then a final byte. Arrows end
// in A-D; a modifier parameter of 2 (or any with the shift bit) adds shift. Others are dropped.
void TerminalPlay::DecodePending(bool final) {
    size_t i = 0;
    const size_t n = pending_.size();
    while (i < n && !QuitAsked()) {
        const char c = pending_[i];
        if (c != kEscape) {
            Key(std::string_view(&pending_[i], 1));
            ++i;
            continue;
        }
        if (i + 1 == n) {
            if (!final)
                break;
            Hold("escape");
            ++i;
            continue;
        }
        const char introducer = pending_[i + 1];
        if (introducer != '[' && introducer != 'O') {
            Hold("escape");
            ++i;
            continue;
        }
        size_t j = i + 2;
        while (j < n && pending_[j] >= 0x20 && pending_[j] <= 0x3F)
            ++j;
        if (j == n) {
            if (!final)
                break;
            // Cut off for good: a lone escape, and what followed it as typed.
            Hold("escape");
            ++i;
            continue;
        }
        const char last = pending_[j];
        if (last < 0x40 || last > 0x7E) {
            Hold("escape");
            ++i;
            continue;
        }
        const std::string_view parameters(&pending_[i + 2], j - i - 2);
        static constexpr std::pair<char, const char*> kArrows[] = {
            {'A', "up"}, {'B', "down"}, {'C', "right"}, {'D', "left"}};
        for (const auto& [letter, name] : kArrows) {
            if (last != letter)
                continue;
            Hold(name);
            const size_t semicolon = parameters.find(';');
            if (semicolon != std::string_view::npos) {
                const int modifier =
                    std::atoi(std::string(parameters.substr(semicolon + 1)).c_str());
                if (modifier > 1 && ((modifier - 1) & 1))
                    Hold("shift");
            }
        }
        i = j + 1;
    }
    pending_.erase(0, QuitAsked() ? pending_.size() : i);
}

void TerminalPlay::Key(std::string_view byte) {
    const char c = byte[0];
    if (c == 'q' || c == 'Q') {
        status_ = 0;
    } else if (c == kCtrlC) {
        status_ = kCtrlCStatus;
    } else if (c >= '0' && c <= '9') {
        Click(c == '0' ? 9 : static_cast<size_t>(c - '1'));
    } else if (c >= 'a' && c <= 'z') {
        Hold(byte);
    } else if (c >= 'A' && c <= 'Z') {
        const char lower = static_cast<char>(c - 'A' + 'a');
        Hold(std::string_view(&lower, 1));
        Hold("shift");
    } else if (c == ' ') {
        Hold("space");
    } else if (c == '\r' || c == '\n') {
        Hold("return");
    } else if (c == '\t') {
        Hold("tab");
    } else if (c == '\x7f' || c == '\b') {
        Hold("backspace");
    }
}

void TerminalPlay::Hold(std::string_view name) {
    const double now = runtime_.GetTime().RealTimeSinceStart();
    auto it = heldUntil_.find(name);
    if (it != heldUntil_.end()) {
        it->second = std::max(it->second, now + kRepeatHoldSeconds);
        return;
    }
    runtime_.Service<engine::InputQueue>().Key(name, true);
    heldUntil_.emplace(std::string(name), now + kFirstHoldSeconds);
}

void TerminalPlay::Click(size_t index) {
    const std::vector<MenuButton> buttons = Buttons();
    if (index >= buttons.size()) {
        engine::Log::Info("terminal: no button {}", Digit(index));
        return;
    }
    const MenuButton& entry = buttons[index];
    engine::Button* button = entry.button.Get();
    if (!button)
        return;
    engine::Log::Info("terminal: press {} {}", Digit(index), entry.label);
    // The click runs at the start of the next frame, as every input does.
    if (!button->Interactable() || !button->IsActiveAndEnabled())
        engine::Log::Info("terminal: {} does not take the press", entry.label);
    else
        runtime_.Service<engine::InputQueue>().Click(button->Id());
}

std::vector<TerminalPlay::MenuButton> TerminalPlay::Buttons() const {
    std::vector<MenuButton> out;
    for (engine::Button* button : runtime_.GetWorld().FindComponents<engine::Button>()) {
        if (!button->IsActiveAndEnabled())
            continue;
        if (out.size() == kMaxButtons)
            break;
        out.push_back(
            {ButtonLabel(*button), button->Interactable(), engine::Ref<engine::Button>(button)});
    }
    return out;
}

size_t TerminalPlay::HiddenButtons() const {
    size_t count = 0;
    for (engine::Button* button : runtime_.GetWorld().FindComponents<engine::Button>())
        count += button->IsActiveAndEnabled() ? 1 : 0;
    return count > kMaxButtons ? count - kMaxButtons : 0;
}

// A line of more than one line shows its level on the first and indents the others.
void TerminalPlay::TakeLogLines() {
    for (const engine::LogLine& line : capture_.Lines()) {
        std::string prefix = line.level == engine::LogLevel::Info
                                 ? "  "
                                 : "  " + std::string(engine::LogLevelName(line.level)) + ": ";
        size_t start = 0;
        while (start <= line.text.size()) {
            size_t end = line.text.find('\n', start);
            if (end == std::string::npos)
                end = line.text.size();
            log_.push_back(prefix + line.text.substr(start, end - start));
            prefix = "    ";
            start = end + 1;
        }
    }
    capture_.Clear();
    while (log_.size() > kLogLines)
        log_.pop_front();
}

std::vector<std::string> TerminalPlay::Screen(size_t width) {
    std::vector<std::string> lines;
    viewState_.Apply(view_.Frame());
    const int columns = width > 0 ? std::min(kMapColumns, static_cast<int>(width)) : kMapColumns;
    lines = TerminalMap::Draw(viewState_.Document(), columns, kMapRows);
    if (!lines.empty())
        lines.push_back(TerminalMap::kLegend);
    lines.push_back(HudLine(runtime_));

    std::vector<std::string> entries;
    for (size_t i = 0; const MenuButton& entry : Buttons()) {
        entries.push_back(std::string(1, Digit(i++)) + " " + entry.label +
                          (entry.interactable ? "" : " (off)"));
    }
    if (const size_t hidden = HiddenButtons(); hidden > 0)
        entries.push_back("+" + std::to_string(hidden) + " more");
    if (entries.empty())
        entries.push_back("(no buttons)");
    std::string row = "buttons ";
    for (const auto& entry : entries) {
        if (width > 0 && row.size() > 8 && row.size() + 2 + entry.size() > width) {
            lines.push_back(row);
            row = "        ";
        }
        row += (row.size() > 8 ? "  " : "") + entry;
    }
    lines.push_back(row);
    lines.insert(lines.end(), std::begin(kHelp), std::end(kHelp));

    TakeLogLines();
    lines.push_back("log");
    lines.insert(lines.end(), log_.begin(), log_.end());
    for (auto& line : lines)
        line = Cut(Printable(line), width);
    return lines;
}

// ---- the loop

int RunInteractive(engine::Runtime& runtime, const InteractiveOptions& options, std::ostream& out) {
    if (::fcntl(options.inFd, F_GETFD) < 0) {
        out << "interactive: cannot read keys from file descriptor " << options.inFd << ": "
            << std::strerror(errno) << "\n";
        return 1;
    }
    // The handlers come first and go last, so no signal finds the terminal raw without them.
    StopSignals signals;
    RawTerminal terminal;
    if (options.rawMode && !terminal.Enter(options.inFd)) {
        out << "interactive: the keys do not come from a terminal (" << std::strerror(errno)
            << ")\n";
        return 1;
    }
    QuietConsole quiet;
    int status = 0;
    std::string ending = "quit";
    {
        TerminalPlay play(runtime);
        out << "\x1b[H\x1b[2J" << std::flush;
        auto next = SteadyClock::now();
        auto lastDraw = next - kRedrawEvery;
        std::string bytes;
        while (true) {
            if (gSignal != 0) {
                status = 128 + gSignal;
                ending = "stopped by signal " + std::to_string(gSignal);
                break;
            }
            bytes.clear();
            const ReadResult read = ReadPending(options.inFd, bytes);
            const int readError = errno;
            play.Type(bytes);
            if (play.QuitAsked()) {
                status = play.Status();
                ending = status == 0 ? "quit" : "interrupted";
                break;
            }
            if (read == ReadResult::Failed) {
                status = 1;
                ending = std::string("reading the keys failed: ") + std::strerror(readError);
                break;
            }
            // Nothing more can be typed: the session is over as if q had come.
            if (read == ReadResult::End) {
                ending = "the keys have ended";
                break;
            }
            play.BeforeFrame();
            runtime.Step();
            const auto now = SteadyClock::now();
            if (now - lastDraw >= kRedrawEvery) {
                Draw(out, play, SizeOf(options.inFd));
                lastDraw = now;
            }
            next += std::chrono::duration_cast<SteadyClock::duration>(
                std::chrono::duration<double>(runtime.GetTime().FrameTime()));
            if (now - next > kMostBehind)
                next = now;
            else
                std::this_thread::sleep_until(next);
        }
        Draw(out, play, SizeOf(options.inFd));
    }
    out << "interactive: " << ending << std::endl;
    return status;
}

}  // namespace mirewind
