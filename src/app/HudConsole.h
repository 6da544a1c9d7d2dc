#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/engine/Log.h"

namespace mirewind {

// The output of plain `mirewind play`: the heads-up line, the session's own lines and the
// game's log, each written whole, so that none lands inside another, whichever thread logs.
// Written to a file or a pipe, every heads-up line is a line of its own among the log's, on
// `out`, the log's on `log` (each flushed as one write, so the two streams can share a file).
// On a terminal (`columns` above 0) the heads-up line stays on the last row and is redrawn in
// place, cut to the terminal's width; the log and the session's lines are printed above it.
// While it lives, it is the log's console.
class HudConsole {
  public:
    HudConsole(std::ostream& out, std::ostream& log, int columns);
    ~HudConsole();
    HudConsole(const HudConsole&) = delete;
    HudConsole& operator=(const HudConsole&) = delete;

    // A line of the session's own ("download: 40 %").
    void Line(std::string_view text);
    // The heads-up line.
    void Status(std::string_view text);
    // A line of the log, as the console writes it ("[warning] ...").
    void LogLine(engine::LogLevel level, std::string_view text);
    // Ends the heads-up line on a terminal, so that what follows starts on a row of its own.
    void Finish();

    // The escape that takes the cursor to the start of the row and clears the row.
    static constexpr std::string_view kClearRow = "\r\x1b[2K";

  private:
    // Writes a whole line above the heads-up line.
    void Above(std::ostream& stream, std::string_view text);
    void Write(std::ostream& stream, std::string_view text);

    std::ostream& out_;
    std::ostream& log_;
    int columns_;
    std::mutex mutex_;
    // The heads-up line on the screen now (terminal only).
    std::string shown_;
    std::string scratch_;
};

}  // namespace mirewind
