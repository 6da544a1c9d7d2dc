/*
 * Serialises three kinds of output onto two streams. The public methods take the mutex and then
 * call Above or Write, which rely on it being held and share the scratch buffer. On a terminal,
 * Status remembers the row it drew so that Above can clear it, print a line and put it back.
 */
#include "app/HudConsole.h"

#include <ostream>

namespace mirewind {

HudConsole::HudConsole(std::ostream& out, std::ostream& log, int columns)
    : out_(out), log_(log), columns_(columns) {
    engine::Log::SetConsoleWriter(
        [this](engine::LogLevel level, std::string_view text) { LogLine(level, text); });
}

HudConsole::~HudConsole() {
    // The writer captured this object, so it is detached before the members it uses are destroyed.
    engine::Log::SetConsoleWriter({});
    Finish();
}

void HudConsole::Write(std::ostream& stream, std::string_view text) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Both streams may reach one terminal, so each piece is flushed to keep clear, line and redraw
    // in order.
    stream.flush();
}

void HudConsole::Above(std::ostream& stream, std::string_view text) {
    scratch_.assign(text);
    scratch_ += '\n';
    if (columns_ > 0 && !shown_.empty()) {
        // The heads-up line gives way to the line and comes back below it.
        Write(out_, kClearRow);
        Write(stream, scratch_);
        Write(out_, shown_);
        return;
    }
    Write(stream, scratch_);
}

void HudConsole::Line(std::string_view text) {
    std::lock_guard lock(mutex_);
    Above(out_, text);
}

void HudConsole::LogLine(engine::LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    std::string line = "[";
    line += engine::LogLevelName(level);
    line += "] ";
    line += text;
    Above(log_, line);
}

void HudConsole::Status(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (columns_ <= 0) {
        scratch_.assign(text);
        scratch_ += '\n';
        Write(out_, scratch_);
        return;
    }
    // A line wider than the terminal would wrap, and the carriage return would then redraw
    // only its last row.
    const size_t width = static_cast<size_t>(columns_ - 1);
    shown_.assign(text.substr(0, width));
    scratch_.assign(kClearRow);
    scratch_ += shown_;
    Write(out_, scratch_);
}

void HudConsole::Finish() {
    std::lock_guard lock(mutex_);
    if (columns_ > 0 && !shown_.empty())
        Write(out_, "\n");
    // Forgetting the row makes a second Finish, such as the destructor's, write nothing.
    shown_.clear();
}

}  // namespace mirewind
