/*
 * Checks that heads-up lines and log lines sharing one output do not break into each other. Two
 * tests drive a HudConsole over a string stream, one with width 0 and one with width 24, and
 * compare the text once the console is gone. The session test forks, plays a stage in the child
 * with standard output and standard error on one pipe, and has the parent match each line it reads
 * against patterns.
 */
#include "app/HudConsole.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Play.h"
#include "app/PlayFixture.h"
#include "platform/engine/Log.h"

namespace mirewind {
namespace {

// A newline at the very end adds no empty last line, so "a\nb\n" gives two lines. The exact count
// in the threaded test relies on this.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Written to a file or a pipe, the heads-up lines and the log's lines, from two threads into
// one stream, are each a line of their own.
TEST(HudConsoleTest, ThreadedToAFileEveryHeadsUpLineAndLogLineIsWhole) {
    std::ostringstream shared;
    constexpr int kLines = 300;
    {
        // Output and log are the same stream here, and the block ends the console before the text
        // is read.
        HudConsole console(shared, shared, 0);
        std::thread logger([] {
            for (int i = 0; i < kLines; ++i)
                engine::Log::Warning("the ad network answered {}", i);
        });
        for (int i = 0; i < kLines; ++i)
            console.Status("hud " + std::to_string(i) + " s  MainStage  lives 1+1");
        // Joined while the console still exists, so that the 300 warnings go through it.
        logger.join();
    }
    // Must not reach `shared`: one line more would make the count below 601 instead of 600.
    engine::Log::Warning("after the session");
    const std::regex whole(
        R"((hud \d+ s  MainStage  lives 1\+1)|(\[warning\] the ad network answered \d+))");
    const auto lines = LinesOf(shared.str());
    ASSERT_EQ(lines.size(), 2u * kLines) << "the console is given back when the session ends";
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(HudConsoleTest, OnATerminalTheHeadsUpLineIsRedrawnInPlaceBelowTheLog) {
    std::ostringstream screen;
    {
        // Of 24 columns one stays free, so "hud 2 s  Title and a li" is cut after its 23rd
        // character.
        HudConsole console(screen, screen, 24);
        console.Status("hud 1 s  Title");
        engine::Log::Warning("no network");
        console.Status("hud 2 s  Title and a line too wide for the terminal");
        console.Line("download: 40 %");
    }
    const std::string clear(HudConsole::kClearRow);
    EXPECT_EQ(screen.str(), clear + "hud 1 s  Title" +               // drawn
                                clear + "[warning] no network\n" +   // gives way to the log
                                "hud 1 s  Title" +                   // and comes back below it
                                clear + "hud 2 s  Title and a li" +  // cut to 23 columns
                                clear + "download: 40 %\n" + "hud 2 s  Title and a li" +
                                "\n");  // the session's end leaves it on a row of its own
}

class HudConsoleSessionTest : public test::PlaySuite {};

// `mirewind play` with its output and its log going into one pipe, the game logging all it
// says: every line that comes out is whole.
TEST_F(HudConsoleSessionTest, APlayedSessionIntoAPipeKeepsEveryLineWhole) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Text still buffered at the fork would be copied into the child and come out again through
    // the pipe.
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        engine::Log::SetConsoleLevel(engine::LogLevel::Info);
        test::TempFolder data("hud-pipe");
        PlayOptions options;
        options.bundles = Bundles();
        options.data = data.Path();
        options.stages = 1;
        options.seed = 2;
        const int status = RunPlay(GameSettings(), options, std::cout, std::cerr);
        // `_exit` does not flush the C++ streams, so what they still hold has to go out here.
        std::cout.flush();
        std::cerr.flush();
        ::_exit(status);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char chunk[65536];
    // Read until every write end is closed, and before waiting: a child blocked on a full pipe
    // would never exit.
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    const std::regex whole(
        R"((hud +\d+ s  [A-Za-z]+.*)|(\[(info|warning|error)\] .+)|((download|loading): .*)|)"
        R"((play: .+)|(  .+))");
    const std::regex hud(R"(hud +\d+ s  [A-Za-z]+(  .+)?)");
    int hudLines = 0, logLines = 0;
    for (const std::string& line : LinesOf(output)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        // Searched for anywhere in the line: a heads-up text glued behind an indented line would
        // pass `whole` but fails here.
        if (line.find("hud ") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(line, hud)) << line;
            ++hudLines;
        }
        if (line.find("[info] ") != std::string::npos) {
            EXPECT_EQ(line.find("[info] "), 0u) << line;
            ++logLines;
        }
    }
    // Without a floor, a session that printed almost nothing would pass.
    EXPECT_GT(hudLines, 60);
    EXPECT_GT(logLines, 60);
}

}  // namespace
}  // namespace mirewind
