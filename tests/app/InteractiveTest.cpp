/*
 * Feeds terminal bytes to a game runtime and checks the held keys, clicks, screen lines and exit
 * statuses that come of them. The first fixture types into TerminalPlay over a small menu scene,
 * mostly frame by frame; the second uses the game's title scene and also gives RunInteractive
 * pipes to read. The tmux tests rerun their own case as a child in a pane, send it keystrokes and
 * read the pane as text. An environment variable tells child from parent, and a JSON file can
 * carry the child's view of the world back.
 */
#include "app/Interactive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BuildPaths.h"
#include "app/TerminalMap.h"
#include "flow/DeliveryFixture.h"
#include "flow/TitleUI.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Button.h"

// Passed on to posix_spawn below, so the programs the tests start inherit this process's
// environment.
extern char** environ;

namespace mirewind {
namespace {

using engine::Button;
using engine::Keyboard;

// ---- keys and buttons, frame by frame

// A menu of buttons: one labelled by its text, one by its name, one that takes no press, one
// hidden and one switched off.
class TerminalPlayTest : public engine::test::EngineTest {
  protected:
    // The label with odd spacing and the one with only spaces are there for the label rules.
    // Locked gets a listener as well, so a click that wrongly reached it would show up in
    // `clicked`.
    TerminalPlayTest() {
        content.Scene("Menu", R"({"objects": [{"name": "Canvas", "children": [
            {"name": "StartButton", "components": [{"type": "Button"}], "children": [
                {"name": "Label", "components": [{"type": "Text", "text": " Start\n  the\tgame "}]}]},
            {"name": "DeleteButton", "components": [{"type": "Button"}], "children": [
                {"name": "Label", "components": [{"type": "Text", "text": "  "}]}]},
            {"name": "Locked", "components": [{"type": "Button", "interactable": false}]},
            {"name": "Hidden", "active": false, "components": [{"type": "Button"}]},
            {"name": "Off", "components": [{"type": "Button"}]}
        ]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Menu"));
        world.Find("Off")->GetComponent<Button>()->SetEnabled(false);
        for (const char* name : {"StartButton", "DeleteButton", "Locked"})
            world.Find(name)->GetComponent<Button>()->AddListener(
                [this, name] { clicked.push_back(name); });
    }

    // Types `bytes` and runs one frame, as the terminal loop does.
    void Frame(std::string_view bytes = {}) {
        // The bytes go in before the step, so the keyboard reports them in this same frame. With
        // the default empty bytes a frame only lets time pass, which is how holds run out and a
        // lone escape is recognised.
        play.Type(bytes);
        play.BeforeFrame();
        rt.Step();
    }

    // Which of the keys a terminal can press are held in this frame.
    std::set<std::string> Held() const {
        // Only the names in this list are asked for. The digits 1 and 0 are among them so that a
        // test can show they do not reach the keyboard.
        std::set<std::string> held;
        for (const char* key :
             {"w",   "a",         "s",      "d",    "j",    "e",     "r",     "f",
              "x",   "shift",     "up",     "down", "left", "right", "space", "return",
              "tab", "backspace", "escape", "1",    "0",    "q"})
            if (keys.GetKey(key))
                held.insert(key);
        return held;
    }

    // Filled in the order the clicks arrive, so comparing the whole vector checks order and number
    // at once.
    std::vector<std::string> clicked;
    Keyboard& keys = rt.Service<Keyboard>();
    // Constructed before the constructor's body loads the menu, so the buttons have to be looked
    // up when asked for and not when the play is created.
    TerminalPlay play{rt};
};

// Each row is typed in one go, and the resulting set must match exactly. A sequence broken into
// single bytes would show up: the tail of "\x1b[D" read as a letter would hold d and shift, and
// its first byte escape.
TEST_F(TerminalPlayTest, BytesBecomeKeysHeldOnTheEngineKeyboard) {
    using Keys = std::set<std::string>;
    // In the arrow sequences the number after the semicolon is the modifier in xterm's convention:
    // 2 is Shift, 5 is Ctrl.
    const struct {
        const char* bytes;
        Keys held;
    } cases[] = {
        {"w", {"w"}},
        {"ad", {"a", "d"}},
        {"W", {"w", "shift"}},
        {"\x1b[A", {"up"}},
        {"\x1b[B\x1b[C\x1b[D", {"down", "right", "left"}},
        {"\x1bOA", {"up"}},  // the application cursor keys some terminals send
        {"\x1b[1;2C", {"right", "shift"}},
        {"\x1b[1;5C", {"right"}},  // with Ctrl: the arrow alone
        {" \r\t\x7f", {"space", "return", "tab", "backspace"}},
        {"\x1b[3~\x1b[15~", {}},  // delete and a function key mean nothing here
        {"\x1b", {"escape"}},
        {"\x1bx", {"escape", "x"}},  // Alt+x
        {"\x01\x1a\xc3\xa9", {}},    // other control bytes and text that is not a key
    };
    for (const auto& c : cases) {
        // A runtime for each row, since a key from the row before would still be inside its hold.
        engine::Runtime runtime(engine::test::TestSettings());
        TerminalPlay typed(runtime);
        typed.Type(c.bytes);
        // A lone escape is told from the start of a sequence by nothing following it.
        typed.BeforeFrame();
        // The first call leaves a lone escape pending and this one finds it still alone, so it
        // becomes the key. No step runs in between, so the other keys lose none of their hold.
        typed.BeforeFrame();
        runtime.Step();
        std::set<std::string> held;
        for (const char* key : {"w", "a", "d", "x", "shift", "up", "down", "left", "right", "space",
                                "return", "tab", "backspace", "escape"})
            if (runtime.Service<Keyboard>().GetKey(key))
                held.insert(key);
        // PrintToString shows control bytes in escaped form, so a failure does not send them raw
        // to the terminal.
        EXPECT_EQ(held, c.held) << "bytes: " << ::testing::PrintToString(std::string(c.bytes));
        EXPECT_FALSE(typed.QuitAsked());
    }
}

// Each byte arrives in a frame of its own, so the unfinished start has to be kept from one frame
// to the next. Held() being just "left" also shows that neither escape nor a shifted d was pressed
// on the way.
TEST_F(TerminalPlayTest, AnEscapeSequenceSplitBetweenReadsIsOneKey) {
    Frame("\x1b");
    Frame("[");
    Frame("D");
    EXPECT_EQ(Held(), (std::set<std::string>{"left"}));

    // The same first byte with an empty frame after it: the wait for the rest is over and it
    // counts as the escape key, pressed in that second frame.
    Frame("\x1b");
    Frame();
    EXPECT_TRUE(keys.GetKeyDown("escape")) << "nothing followed within a frame";
}

TEST_F(TerminalPlayTest, AKeyIsHeldUntilItsHoldIsOverAndEachRepeatKeepsItHeld) {
    // Frames of 1/8 s: a first hold of 0.5 s is four frames, a repeat keeps 0.15 s more.
    Frame("d");
    // GetKeyDown holds only in the frame of the press, GetKey for the whole hold, and GetKeyUp in
    // the frame of the release. The loop covers the second to fourth frames, and the frame after
    // it is the release.
    EXPECT_TRUE(keys.GetKeyDown("d"));
    for (int frame = 1; frame < 4; ++frame) {
        Frame();
        EXPECT_TRUE(keys.GetKey("d")) << "frame " << frame;
        EXPECT_FALSE(keys.GetKeyDown("d")) << "frame " << frame;
    }
    Frame();
    EXPECT_FALSE(keys.GetKey("d"));
    EXPECT_TRUE(keys.GetKeyUp("d"));

    // Counting from the press at 0 s, the repeats come at 0.375, 0.5 and 0.625 s, the first of
    // them before the 0.5 s hold is over. The last one keeps the key until 0.775 s, so it is held
    // in the frame at 0.75 s and released in the one at 0.875 s.
    Frame("s");
    Frame();
    Frame();
    Frame("s");  // the terminal's repeats start
    Frame("s");
    Frame("s");
    Frame();
    EXPECT_TRUE(keys.GetKey("s")) << "0.125 s after the last repeat";
    EXPECT_FALSE(keys.GetKeyDown("s")) << "repeats do not press again";
    Frame();
    EXPECT_FALSE(keys.GetKey("s"));
    EXPECT_TRUE(keys.GetKeyUp("s"));
}

TEST_F(TerminalPlayTest, ListsTheShownButtonsInOrderWithTheirLabels) {
    const auto buttons = play.Buttons();
    // Hidden, on an inactive object, and Off, a disabled component, are left out. Locked stays in
    // the list and keeps its number although it takes no press.
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].label, "Start the game") << "its text, on one line";
    EXPECT_EQ(buttons[1].label, "DeleteButton") << "an empty text leaves the name";
    EXPECT_EQ(buttons[2].label, "Locked");
    EXPECT_TRUE(buttons[0].interactable);
    EXPECT_FALSE(buttons[2].interactable);
    // This counts the buttons beyond the limit of the list, not the ones switched off in the
    // scene, so it is zero here.
    EXPECT_EQ(play.HiddenButtons(), 0u);
}

// Digits number the list from 1, so 2 is DeleteButton. The two digits of "13" come in one frame
// and are two separate presses: Start takes the first, Locked refuses the second.
TEST_F(TerminalPlayTest, ADigitClicksItsButtonAsAFingerWould) {
    Frame("2");
    Frame("13");
    EXPECT_EQ(clicked, (std::vector<std::string>{"DeleteButton", "StartButton"}))
        << "a button that is not interactable takes no click";
    EXPECT_TRUE(log.Contains("terminal: press 2 DeleteButton"));
    EXPECT_TRUE(log.Contains("terminal: Locked does not take the press"));
    Frame("7");
    EXPECT_TRUE(log.Contains("terminal: no button 7"));
    // The 1 typed one frame earlier would still be inside its first hold if digits went to the
    // keyboard.
    EXPECT_TRUE(Held().empty()) << "digits are not keys of the game";
}

// Nine buttons added to the menu's three make twelve. Ten are listed, ending with Extra10, and
// Extra11 and Extra12 are the two counted as hidden.
TEST_F(TerminalPlayTest, ZeroClicksTheTenthButtonAndTheRestAreCounted) {
    engine::GameObject& canvas = *world.Find("Canvas");
    std::vector<int> clicks;
    for (int i = 4; i <= 12; ++i) {
        auto& button =
            world.CreateObject("Extra" + std::to_string(i), &canvas).AddComponent<Button>();
        // The number is captured by value so that each listener reports its own; the vector is
        // captured by reference and is used only while this test runs.
        button.AddListener([&clicks, i] { clicks.push_back(i); });
    }
    const auto buttons = play.Buttons();
    ASSERT_EQ(buttons.size(), TerminalPlay::kMaxButtons);
    EXPECT_EQ(buttons.back().label, "Extra10");
    EXPECT_EQ(play.HiddenButtons(), 2u);
    // The tenth place has no digit of its own, so 0 stands for it, while 9 still means the ninth
    // button, Extra9.
    Frame("0");
    Frame("9");
    EXPECT_EQ(clicks, (std::vector<int>{10, 9}));
}

// The 130 for Ctrl-C follows the shell's convention of 128 plus the signal number, SIGINT being 2.
// The other rows end with status 0, also when keys and an arrow sequence come before the q.
TEST_F(TerminalPlayTest, QuitsOnQAndOnCtrlCAndIgnoresWhatFollows) {
    const struct {
        const char* bytes;
        int status;
    } cases[] = {{"q1", 0}, {"Q", 0}, {"\x03", 130}, {"w\x1b[Aq", 0}};
    for (const auto& c : cases) {
        TerminalPlay typed(rt);
        typed.Type(c.bytes);
        // Asked right after Type: quitting needs no frame to take effect.
        EXPECT_TRUE(typed.QuitAsked()) << c.bytes;
        EXPECT_EQ(typed.Status(), c.status) << c.bytes;
    }
    EXPECT_TRUE(clicked.empty()) << "nothing after q is typed";
    TerminalPlay fresh(rt);
    EXPECT_FALSE(fresh.QuitAsked());
}

// The key has used one frame of a hold that lasts four, so its release in the next frame comes
// from the destructor and not from time running out. The step after the block is what lets the
// keyboard show the change.
TEST_F(TerminalPlayTest, LettingGoOfThePlayReleasesTheKeysItHolds) {
    {
        TerminalPlay typed(rt);
        typed.Type("w");
        rt.Step();
        EXPECT_TRUE(keys.GetKey("w"));
    }
    rt.Step();
    EXPECT_FALSE(keys.GetKey("w"));
}

// Stops the process with a signal in its first frame, after it saw whether the terminal is raw.
class TerminalTestStopper : public engine::Component {
    MW_REFLECTED(TerminalTestStopper, engine::Component)
  public:
    // Static, so the test can hand in the descriptor and read the result without keeping the
    // component. Until it is set, -1 makes tcgetattr fail and `sawRaw` stay false.
    static inline int terminal = -1;
    static inline bool sawRaw = false;

  protected:
    void OnFrame() override {
        termios mode{};
        // True only if the settings could be read and line mode and echo are both off; one of the
        // two bits left on is enough to make it false.
        sawRaw = ::tcgetattr(terminal, &mode) == 0 && !(mode.c_lflag & (ICANON | ECHO));
        ::raise(SIGTERM);
    }
};

MW_REGISTER(TerminalTestStopper) {}

// Uses a pseudo-terminal, so the test needs no real one. The settings and the SIGTERM handler are
// recorded first, RunInteractive is ended from inside its first frame by the stopper, and both are
// then compared with what was recorded.
TEST_F(TerminalPlayTest, AStopSignalEndsThePlayAndGivesTheTerminalBack) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // The other side can be opened only after grantpt and unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON) << "a new terminal starts in line mode";
    struct sigaction previous {};
    // With no new action given, sigaction only reads the current one.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &previous), 0);
    world.CreateObject("Stopper").AddComponent<TerminalTestStopper>();
    // Set before RunInteractive, because the stopper reads it in the very first frame.
    TerminalTestStopper::terminal = terminal;

    std::ostringstream out;
    // SIGTERM is 15, so the expected status is 143.
    EXPECT_EQ(RunInteractive(rt, {terminal, true}, out), 128 + SIGTERM);
    EXPECT_TRUE(TerminalTestStopper::sawRaw) << "raw while playing";
    termios after{};
    ASSERT_EQ(::tcgetattr(terminal, &after), 0);
    // c_lflag holds the ICANON and ECHO bits that the stopper saw cleared.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_NE(out.str().find("interactive: stopped by signal 15"), std::string::npos) << out.str();
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, previous.sa_handler) << "the handler before it is back";
    ::close(terminal);
    ::close(master);
}

// ---- the display, on the game's title

// The game's settings and content, the title starting the game without bundles, and the run's
// data in `data`.
engine::Settings GameSettings(const std::filesystem::path& data) {
    // The file is loaded first and the values set after it replace its own. Preferences, saves and
    // cache all go below `data`, so a run starts without earlier state if that folder is new.
    engine::Settings settings;
    settings.Load(std::string(MIREWIND_SOURCE_DIR) + "/config/settings.json");
    settings.Set("content.folder", std::string(MIREWIND_SOURCE_DIR) + "/content");
    settings.Set("store.path", (data / "prefs.sqlite").string());
    settings.Set("saves.folder", (data / "saves").string());
    settings.Set("cache.folder", (data / "cache").string());
    settings.Set(TitleUI::kUseAssetBundleSetting, false);
    return settings;
}

// The title scene is loaded and stepped once before each test, so a test can ask for a screen
// straight away.
class InteractiveScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.Scenes().LoadNow("Title"));
        runtime.Step();
    }
    // The order of these members matters. The runtime's settings point into the folder and the
    // play refers to the runtime; destruction goes the other way round, so the play goes while the
    // runtime still exists, and the folder goes last.
    test::TempFolder data{"interactive-screen"};
    engine::Runtime runtime{GameSettings(data.Path())};
    TerminalPlay play{runtime};
};

// The title has no map, so the heads-up line comes first. Width 0 leaves the lines uncut, and the
// log box is always looked for at the end of the screen.
TEST_F(InteractiveScreenTest, ShowsTheHudTheNumberedButtonsTheKeysAndTheLastLogLines) {
    for (int i = 1; i <= 10; ++i)
        engine::Log::Info("line {}", i);
    engine::Log::Warning("two\nlines with \x1b[2J inside");
    const auto lines = play.Screen(0);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Title", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "buttons 1 Start  2 Delete data");
    EXPECT_NE(lines[3].find("q quit"), std::string::npos) << lines[3];
    const std::vector<std::string> box(lines.end() - static_cast<long>(TerminalPlay::kLogLines),
                                       lines.end());
    EXPECT_EQ(box, (std::vector<std::string>{"  line 5", "  line 6", "  line 7", "  line 8",
                                             "  line 9", "  line 10", "  warning: two",
                                             "    lines with  [2J inside"}));
}

// At 22 columns "buttons 1 Start  2 Delete data" needs 30, so the second button moves to a line of
// its own below the first, which takes 8 + 13 = 21.
TEST_F(InteractiveScreenTest, CutsEveryLineToTheWidthAndWrapsTheButtons) {
    engine::Log::Info("{}", std::string(200, 'x'));
    const std::string start =
        "\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xbc\xe3\x83\x88";  // four wide letters
    engine::Log::Info("{}{}{}", start, start, start);
    const auto lines = play.Screen(22);
    ASSERT_GE(lines.size(), 3u);
    // The last line is left out because size() counts bytes. Its ten wide letters take two columns
    // but three bytes each: 22 columns with the indent, yet 32 bytes.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_LE(lines[i].size(), 22u) << lines[i];
    EXPECT_EQ(lines[1], "buttons 1 Start");
    EXPECT_EQ(lines[2], "        2 Delete data");
    EXPECT_EQ(lines.back(), "  " + start + start + "\xe3\x82\xb9\xe3\x82\xbf")
        << "ten wide letters fill the twenty columns left";
}

// The map lines of a screen: those above the legend.
std::vector<std::string> MapLines(const std::vector<std::string>& screen) {
    // Without a legend the result is empty, so a screen that has no map fails the size check
    // instead of passing its other lines off as one.
    const auto legend = std::find(screen.begin(), screen.end(), TerminalMap::kLegend);
    return legend == screen.end() ? std::vector<std::string>{}
                                  : std::vector<std::string>(screen.begin(), legend);
}

// What a second view of the same world says the map is.
std::vector<std::string> MapOfTheView(engine::Runtime& runtime) {
    // The state starts empty, so the new view's first frame has to apply on its own. Drawing with
    // the same columns and rows as the terminal makes the two maps comparable line by line.
    engine::View view(runtime);
    engine::ViewState state;
    EXPECT_TRUE(state.Apply(view.Frame()));
    return TerminalMap::Draw(state.Document(), TerminalPlay::kMapColumns, TerminalPlay::kMapRows);
}

// A stage played from the keyboard, walking about. The map above the heads-up line
// is the view's, the player's glyph in its middle facing the way the view says, and the same
// keys draw the same maps on every run.
TEST(InteractiveMapTest, TheMapIsTheViewsAndTheSameKeysDrawTheSameMaps) {
    // Hands the maps back through a parameter because the ASSERT macros need a function that
    // returns void. Each call makes its own folder and runtime, so the second run takes nothing
    // over from the first.
    const auto play = [](std::vector<std::vector<std::string>>& maps) {
        test::TempFolder data("interactive-map");
        engine::Runtime runtime(GameSettings(data.Path()));
        ASSERT_TRUE(runtime.Scenes().LoadNow("MainStage"));
        TerminalPlay terminal(runtime);
        // A tap a second, each held half a second: a few metres each way, on the school's floor.
        const char* keys[] = {"w", "d", "s", "a", "s", "a", "w", "d"};
        for (int frame = 0; frame < 480; ++frame) {
            // 480 frames at 60 to a tap give the indices 0 to 7, one for each key in the list. In
            // the other frames empty text is typed and the hold runs down.
            terminal.Type(frame % 60 == 0 ? keys[frame / 60] : "");
            terminal.BeforeFrame();
            runtime.Step();
            // Maps are taken in frames 59, 119 and so on up to 479, the last frame before the next
            // tap, which makes eight.
            if (frame % 60 != 59)
                continue;
            const auto screen = terminal.Screen(120);
            const auto map = MapLines(screen);
            ASSERT_EQ(map.size(), static_cast<size_t>(TerminalPlay::kMapRows));
            EXPECT_EQ(map, MapOfTheView(runtime)) << "frame " << frame;
            // The map's size is also the index of the legend, so one further is the heads-up line.
            EXPECT_EQ(screen[map.size() + 1].rfind("MainStage", 0), 0u)
                << "the heads-up line follows the legend: " << screen[map.size() + 1];
            // The player's glyph, in the middle, faces the way the view's player does.
            engine::View view(runtime);
            engine::ViewState state;
            ASSERT_TRUE(state.Apply(view.Frame()));
            // A value below zero means that no player was found. A player without a yaw counts as
            // 0.
            double yaw = -1;
            for (const auto& [id, thing] : state.Document()["things"].items())
                if (thing.value("kind", "") == "player")
                    yaw = thing.value("yaw", 0.0);
            ASSERT_GE(yaw, 0.0);
            // Half the rows and half the columns give the cell the player stands in, since the map
            // is drawn around the player.
            EXPECT_EQ(map[TerminalPlay::kMapRows / 2][TerminalPlay::kMapColumns / 2],
                      TerminalMap::Facing(yaw));
            maps.push_back(map);
        }
    };
    std::vector<std::vector<std::string>> first, second;
    play(first);
    play(second);
    // A failed ASSERT inside the lambda only leaves the lambda, so the count is checked here.
    // Otherwise two runs cut short in the same way would compare as equal.
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first, second);
    // The set drops equal maps, so its size tells how many different ones the walk gave.
    std::set<std::vector<std::string>> distinct(first.begin(), first.end());
    EXPECT_GT(distinct.size(), 2u) << "the map moves with the player";
    // Counted over the eight maps of the first run, '#' being a wall and '.' the floor. This rules
    // out maps that agree with each other but are blank.
    size_t walls = 0, floor = 0;
    for (const auto& map : first)
        for (const auto& line : map) {
            walls += static_cast<size_t>(std::count(line.begin(), line.end(), '#'));
            floor += static_cast<size_t>(std::count(line.begin(), line.end(), '.'));
        }
    EXPECT_GT(walls, 0u) << "the targets of the shooting range stand in the way";
    EXPECT_GT(floor, walls) << "on the school's floor";
}

// Keys that do not come from a terminal: the loop reads them before its first frame.
TEST_F(InteractiveScreenTest, EndsOnQOnCtrlCAndWhenTheKeysEnd) {
    // The last row writes nothing, so the loop meets the end of the pipe at once. In the first row
    // the q decides the ending, although the pipe ends right behind it.
    const struct {
        const char* bytes;
        int status;
        const char* ending;
    } cases[] = {
        {"w\x1b[Aq", 0, "interactive: quit\n"},
        {"\x03", 130, "interactive: interrupted\n"},
        {"", 0, "interactive: the keys have ended\n"},
    };
    for (const auto& c : cases) {
        int keys[2];
        ASSERT_EQ(::pipe(keys), 0);
        // These few bytes fit into the pipe's buffer, so the write does not wait for a reader.
        // Closing the write end afterwards is what makes the reader see an end after the last
        // byte.
        ASSERT_EQ(::write(keys[1], c.bytes, std::strlen(c.bytes)),
                  static_cast<ssize_t>(std::strlen(c.bytes)));
        ::close(keys[1]);
        std::ostringstream out;
        EXPECT_EQ(RunInteractive(runtime, {keys[0], false}, out), c.status) << c.ending;
        ::close(keys[0]);
        const std::string text = out.str();
        // The substr below subtracts this length from the size, which would wrap around if the
        // output were shorter.
        ASSERT_GE(text.size(), std::strlen(c.ending));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.ending)), c.ending);
        EXPECT_NE(text.find("Title"), std::string::npos) << "the last screen is drawn";
    }
}

// Two refusals, both with status 1: a pipe announced as a terminal, and then a descriptor that is
// no longer open.
TEST_F(InteractiveScreenTest, RefusesKeysThatCannotBeRead) {
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    std::ostringstream out;
    EXPECT_EQ(RunInteractive(runtime, {keys[0], true}, out), 1);
    EXPECT_NE(out.str().find("interactive: the keys do not come from a terminal"),
              std::string::npos)
        << out.str();
    ::close(keys[0]);
    ::close(keys[1]);
    // Emptied so that the second search cannot be answered by the first run's message.
    out.str("");
    // `keys[0]` still has its old number, but both ends were closed above, so reading from it
    // fails.
    EXPECT_EQ(RunInteractive(runtime, {keys[0], false}, out), 1);
    EXPECT_NE(out.str().find("interactive: cannot read keys from file descriptor"),
              std::string::npos)
        << out.str();
}

// ---- a person at a terminal, under tmux

constexpr const char* kChildVariable = "MIREWIND_INTERACTIVE_CHILD";

// Answers the first match in the order of PATH, or an empty string if there is none. An empty
// entry gives the bare program name, which is looked up in the current folder.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Counting up to and including the size also covers an empty entry at the end. For
    // "/usr/bin:/bin", 13 characters long, the starts are 0 and 9, and the next one, 14, ends the
    // loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs a program to its end and answers its exit status, with what it printed in `output`.
int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr) {
    // The first argument has to be a path, because posix_spawn does not search PATH. The answer is
    // -1 if the pipe or the start fails or if a signal ended the program. Standard output and
    // standard error come back mixed in one text.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added: the pipe is put in place of both
    // outputs first, and only then are its original descriptors closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // With no input the program cannot wait for, or take, what is typed at the terminal the tests
    // run in.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which stay alive until the program has been
    // started.
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    // Ends when no writer is left, which is why this process closed its own write end first. An
    // interrupted read is tried again, with the -1 it returned appended as zero bytes.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        text.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
    ::close(pipeFds[0]);
    // Checked only after the reading, which ends at once if nothing was started. There is then no
    // process to wait for.
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One tmux server of the test's own, on a socket in its own folder, with a 120x40 window.
class InteractiveTmuxTest : public ::testing::Test {
  protected:
    // Skipping here leaves the test body out, but TearDown still runs with an empty `tmux_`. That
    // is why it looks at `started_` before it calls anything.
    void SetUp() override {
        tmux_ = FindOnPath("tmux");
        if (tmux_.empty())
            GTEST_SKIP() << "tmux is not installed (scripts/install-deps installs it)";
    }
    void TearDown() override {
        if (started_)
            RunProgram({tmux_, "-S", socket_, "kill-server"});
    }

    int Tmux(std::vector<std::string> args, std::string* output = nullptr) {
        // The options that choose server and configuration must stand before the tmux command, so
        // they are put in front of the caller's arguments.
        args.insert(args.begin(), {tmux_, "-S", socket_, "-f", "/dev/null"});
        return RunProgram(args, output);
    }
    std::string Screen() {
        std::string screen;
        // "play" is the session name that StartChild gives; -p prints the pane's text instead of
        // storing it in a tmux buffer.
        Tmux({"capture-pane", "-p", "-t", "play"}, &screen);
        return screen;
    }
    // The screen once `done` holds for it, or the last one seen after a minute.
    std::string WaitFor(const std::function<bool(const std::string&)>& done) {
        // The screen is read once before the loop, so a condition that already holds costs no
        // wait. After that it is read about every 100 ms. A timeout is not reported, so callers
        // have to check the screen they get back.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string screen = Screen();
        while (!done(screen) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            screen = Screen();
        }
        return screen;
    }
    // Without a newline find answers npos, and the whole screen is the first line.
    static std::string FirstLine(const std::string& screen) {
        return screen.substr(0, screen.find('\n'));
    }
    static bool Has(const std::string& screen, const std::string& text) {
        return screen.find(text) != std::string::npos;
    }
    // This test's own case, run again as the child in a pane of `rows` rows by the shell
    // `script` ($0 the program, $1 the data folder, $2 the filter that picks this case).
    bool StartChild(const std::string& script, const std::filesystem::path& data, int rows) {
        // readlink adds no terminating zero. The array starts zeroed and one byte is held back, so
        // the path is always terminated.
        char exe[4096] = {};
        if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0)
            return false;
        // Takes the suite and name of the running test, so the child runs this one case and no
        // other.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter =
            std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        // Started detached, because the test itself has no terminal to show the session on.
        // `started_` is set only if tmux reports success, and TearDown then stops the server.
        started_ = Tmux({"new-session", "-d", "-s", "play", "-x", "120", "-y", std::to_string(rows),
                         "/bin/sh", "-c", script, exe, data.string(), filter}) == 0;
        return started_;
    }

    std::string tmux_;
    // The server's socket goes with the folder; no configuration file is read.
    test::TempFolder folder_{"interactive-tmux"};
    // Built from `folder_`, so it must stay declared after it.
    std::string socket_ = (folder_.Path() / "tmux").string();
    bool started_ = false;
};

// In the child the tmux pane runs, this test is the program: the title, played from the pane.
void PlayTheTitleInThisTerminal(const std::filesystem::path& data) {
    engine::Runtime runtime(GameSettings(data));
    ASSERT_TRUE(runtime.Scenes().LoadNow("Title"));
    runtime.Step();
    const int status = RunInteractive(runtime, {STDIN_FILENO, true}, std::cout);
    // Printed on the pane after the play is over, where the parent looks for this text.
    std::cout << "RunInteractive answered " << status << std::endl;
    EXPECT_EQ(status, 0);
}

// In the child: a stage played from the pane; once the player quits, what the view says of the
// world the last screen showed is written beside the data for the test to compare.
void PlayTheStageInThisTerminal(const std::filesystem::path& data) {
    engine::Runtime runtime(GameSettings(data));
    ASSERT_TRUE(runtime.Scenes().LoadNow("MainStage"));
    runtime.Step();
    EXPECT_EQ(RunInteractive(runtime, {STDIN_FILENO, true}, std::cout), 0);
    // Taken after RunInteractive has returned and without another step, so the view describes the
    // world as the quit left it.
    engine::View view(runtime);
    engine::ViewState state;
    ASSERT_TRUE(state.Apply(view.Frame()));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program exits and the parent reads it.
    std::ofstream(data / "view.json") << state.Document().dump();
}

TEST_F(InteractiveTmuxTest, APersonStartsTheGameFromTheTitleAndQuits) {
    // Set only by the script in the pane, with the data folder as its value. Without this branch
    // the child would start a tmux server and a child of its own.
    if (const char* data = std::getenv(kChildVariable)) {
        PlayTheTitleInThisTerminal(data);
        return;
    }
    test::TempFolder data("interactive-play");
    // The shell around the program tells how it ended and whether the terminal's settings came
    // back, then keeps the pane open to be read.
    const std::string script =
        "before=$(stty -g); " + std::string(kChildVariable) +
        "=\"$1\" \"$0\" \"$2\" --gtest_color=no; status=$?; after=$(stty -g); "
        "echo \"program exited with $status\"; "
        "if [ \"$before\" = \"$after\" ]; then echo 'terminal restored'; "
        "else echo 'terminal left changed'; fi; exec sleep 3600";
    ASSERT_TRUE(StartChild(script, data.Path(), 40));

    std::string screen = WaitFor([](const std::string& s) {
        return FirstLine(s).rfind("Title", 0) == 0 && Has(s, "Start");
    });
    // Checked again because WaitFor also returns when its minute is over; the screen in the
    // message then shows what was there instead.
    ASSERT_EQ(FirstLine(screen).rfind("Title", 0), 0u) << "the HUD names the scene\n" << screen;
    EXPECT_TRUE(Has(screen, "buttons 1 Start  2 Delete data")) << screen;
    EXPECT_TRUE(Has(screen, "q quit")) << screen;

    // With -l tmux sends the text as it is and does not look it up as the name of a key.
    ASSERT_EQ(Tmux({"send-keys", "-t", "play", "-l", "1"}), 0);
    screen = WaitFor([](const std::string& s) { return FirstLine(s).rfind("Entrance ", 0) == 0; });
    ASSERT_EQ(FirstLine(screen).rfind("Entrance ", 0), 0u) << "the start leads into the game\n"
                                                           << screen;

    ASSERT_EQ(Tmux({"send-keys", "-t", "play", "-l", "q"}), 0);
    // The shell prints this line once the program is gone, so the program's own last messages are
    // on the pane by then.
    screen = WaitFor([](const std::string& s) { return Has(s, "program exited with"); });
    EXPECT_TRUE(Has(screen, "interactive: quit")) << screen;
    EXPECT_TRUE(Has(screen, "RunInteractive answered 0")) << screen;
    EXPECT_TRUE(Has(screen, "program exited with 0")) << screen;
    EXPECT_TRUE(Has(screen, "terminal restored")) << screen;
}

TEST_F(InteractiveTmuxTest, APersonSeesTheMapTheViewDescribes) {
    if (const char* data = std::getenv(kChildVariable)) {
        PlayTheStageInThisTerminal(data);
        return;
    }
    test::TempFolder data("interactive-map");
    const std::string script = std::string(kChildVariable) +
                               "=\"$1\" \"$0\" \"$2\" --gtest_color=no; "
                               "echo \"program exited with $?\"; exec sleep 3600";
    ASSERT_TRUE(StartChild(script, data.Path(), 60));
    std::string screen = WaitFor([](const std::string& s) { return Has(s, TerminalMap::kLegend); });
    ASSERT_TRUE(Has(screen, TerminalMap::kLegend)) << "the stage shows its map\n" << screen;
    // A step forward and to the side, then the map of where the player stands.
    ASSERT_EQ(Tmux({"send-keys", "-t", "play", "-l", "wd"}), 0);
    const std::string before = screen;
    // Any change of the screen will do. The comparison does not need an exact position, since the
    // child writes the view of wherever the player stood at the quit.
    screen = WaitFor([&](const std::string& s) { return s != before; });
    ASSERT_EQ(Tmux({"send-keys", "-t", "play", "-l", "q"}), 0);
    screen = WaitFor([](const std::string& s) { return Has(s, "program exited with"); });
    // Fatal, because the view file is only worth reading after a run that succeeded.
    ASSERT_TRUE(Has(screen, "program exited with 0")) << screen;

    std::ifstream file(data.Path() / "view.json");
    // Parsing without exceptions turns a missing or broken file into a discarded value, which is
    // not an object and fails the next check.
    const auto view = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(view.is_object()) << "the child wrote the view";
    // Drawn again here from the child's view and then trimmed like the pane's text. On a line of
    // nothing but spaces find_last_not_of gives npos, npos + 1 wraps to 0, and the erase empties
    // the line.
    std::vector<std::string> expected =
        TerminalMap::Draw(view, TerminalPlay::kMapColumns, TerminalPlay::kMapRows);
    ASSERT_EQ(expected.size(), static_cast<size_t>(TerminalPlay::kMapRows));
    // The pane keeps no spaces at the ends of its lines.
    for (auto& line : expected)
        line.erase(line.find_last_not_of(' ') + 1);
    // Gathers the pane's lines down to the legend. If the legend were gone, the rest of the screen
    // would be taken too and the comparison would fail.
    std::vector<std::string> seen;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line) && line != TerminalMap::kLegend;)
        seen.push_back(line);
    EXPECT_EQ(seen, expected) << screen;
    double yaw = -1;
    for (const auto& [id, thing] : view["things"].items())
        if (thing.value("kind", "") == "player")
            yaw = thing.value("yaw", 0.0);
    ASSERT_GE(yaw, 0.0) << "the view has the player";
    // Must hold before the middle row is indexed.
    ASSERT_EQ(seen.size(), static_cast<size_t>(TerminalPlay::kMapRows));
    EXPECT_EQ(seen[TerminalPlay::kMapRows / 2][TerminalPlay::kMapColumns / 2],
              TerminalMap::Facing(yaw))
        << "the player, in the middle, faces the way the view says";
}

}  // namespace
}  // namespace mirewind
