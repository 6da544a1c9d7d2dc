/*
 * Passes log lines to one spdlog logger, made on first use, whose list of sinks holds at most one
 * console and one sink per living LogCapture. Write only picks the spdlog level and hands the text
 * on; each sink then decides by its own level whether to keep it. The console is either standard
 * error or the caller's writer, and a change of console goes through PlaceConsole, which edits the
 * list. A capture stores its lines in its own sink, and its queries work on a copy of them.
 */
#include "platform/engine/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace mirewind::engine {

namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

LogLevel FromSpd(spdlog::level::level_enum level) {
    // spdlog's levels are ordered, so critical also becomes Error here, while trace and debug fall
    // through to Info.
    if (level >= spdlog::level::err)
        return LogLevel::Error;
    if (level == spdlog::level::warn)
        return LogLevel::Warning;
    return LogLevel::Info;
}

// The console handed to a writer of the program's: each line whole.
struct WriterSink : spdlog::sinks::base_sink<std::mutex> {
    Log::ConsoleWriter writer;

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Calling an empty std::function would throw. The view points into spdlog's message and
        // holds only during the call, so a writer that keeps the text must copy it. The writer
        // must not log: this sink's mutex is held while it runs.
        if (writer)
            writer(FromSpd(msg.level), std::string_view(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}
};

struct Logger {
    // The console that is written to: standard error or the writer's sink.
    std::shared_ptr<spdlog::sinks::sink> console;
    std::shared_ptr<spdlog::sinks::sink> standardError;
    std::shared_ptr<WriterSink> writer;
    bool consoleEnabled = true;
    std::shared_ptr<spdlog::logger> logger;
    // The logger's list of sinks is not guarded by the logger itself: lines are written under
    // a shared lock (the ad network writes from its own thread), sinks change under the
    // exclusive one.
    std::shared_mutex sinks;

    Logger() {
        standardError = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        // Level, then text: an Error line "disk full" prints as "[error] disk full".
        standardError->set_pattern("[%l] %v");
        standardError->set_level(spdlog::level::warn);
        console = standardError;
        writer = std::make_shared<WriterSink>();
        writer->set_level(spdlog::level::warn);
        logger = std::make_shared<spdlog::logger>("mirewind", console);
        // The logger lets everything through and leaves the filtering to the sinks. With a higher
        // level here, an Info line that the console drops at warn would not reach the captures
        // either.
        logger->set_level(spdlog::level::trace);
    }
};

Logger& TheLogger() {
    static Logger instance;
    return instance;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    Logger& logger = TheLogger();
    std::shared_lock lock(logger.sinks);
    // The text goes in as an argument, not as the format, so braces in it, as in "{x}", are
    // printed as they stand.
    logger.logger->log(ToSpd(level), "{}", text);
}

void Log::SetConsoleLevel(LogLevel level) {
    // Both possible consoles get the level, so the threshold survives a later change of writer. No
    // list changes here, and spdlog keeps a sink's level in an atomic, so the log's lock is not
    // taken.
    TheLogger().standardError->set_level(ToSpd(level));
    TheLogger().writer->set_level(ToSpd(level));
}

namespace {
// Puts the current console among the logger's sinks, or takes it out; under the exclusive lock.
void PlaceConsole(Logger& logger, bool in) {
    auto& sinks = logger.logger->sinks();
    auto it = std::find(sinks.begin(), sinks.end(), logger.console);
    // Checking for presence first makes repeated calls harmless: enabling twice does not print
    // each line twice.
    if (in && it == sinks.end())
        sinks.push_back(logger.console);
    if (!in && it != sinks.end())
        sinks.erase(it);
}
}  // namespace

void Log::SetConsoleEnabled(bool enabled) {
    Logger& logger = TheLogger();
    std::unique_lock lock(logger.sinks);
    // Remembered so that SetConsoleWriter does not bring back a console that was switched off.
    logger.consoleEnabled = enabled;
    PlaceConsole(logger, enabled);
}

void Log::SetConsoleWriter(ConsoleWriter writer) {
    Logger& logger = TheLogger();
    std::unique_lock lock(logger.sinks);
    // The old console must leave before logger.console changes, because PlaceConsole finds it by
    // that pointer; otherwise it would stay in the list and go on receiving lines.
    PlaceConsole(logger, false);
    logger.writer->writer = std::move(writer);
    logger.console = logger.writer->writer
                         ? std::static_pointer_cast<spdlog::sinks::sink>(logger.writer)
                         : logger.standardError;
    PlaceConsole(logger, logger.consoleEnabled);
}

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<LogLine> lines;

    std::vector<LogLine> Snapshot() {
        // The log's shared lock lets several threads write at once, so the lines need this mutex.
        // The base sink already holds it when it calls sink_it_, which therefore must not lock it
        // again.
        std::lock_guard<std::mutex> lock(mutex_);
        return lines;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.clear();
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.push_back({FromSpd(msg.level), std::string(msg.payload.begin(), msg.payload.end())});
    }
    void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    std::unique_lock lock(TheLogger().sinks);
    TheLogger().logger->sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
    std::unique_lock lock(TheLogger().sinks);
    auto& sinks = TheLogger().logger->sinks();
    // Removes this capture's sink by pointer, so other living captures go on recording.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<LogLine> LogCapture::Lines() const {
    return sink_->Snapshot();
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        // The level must match exactly and the text may stand anywhere in the line, case included;
        // an empty text matches every line of that level.
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}

bool LogCapture::Contains(std::string_view text) const {
    auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

size_t LogCapture::Count(LogLevel level) const {
    auto lines = Lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const LogLine& l) { return l.level == level; }));
}

void LogCapture::Clear() {
    sink_->Reset();
}

}  // namespace mirewind::engine
