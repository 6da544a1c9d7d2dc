#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirewind::engine {
class GameObject;
class LogCapture;
struct LogLine;
class Runtime;
}  // namespace mirewind::engine

namespace mirewind {

class ScenarioHost;

// What the steps of one scenario file act on: the engine it runs in and the log lines written
// since it started.
class ScenarioContext {
  public:
    ScenarioContext(engine::Runtime& runtime, const engine::LogCapture& log)
        : runtime_(&runtime), log_(log) {}

    engine::Runtime& runtime() const { return *runtime_; }

    // How the file's engine is closed and a new one made on the same data folder (the runner
    // sets it); answers "" or what went wrong.
    void SetRestart(std::function<std::string(engine::Runtime*&)> restart) {
        restart_ = std::move(restart);
    }
    std::string Restart() { return restart_ ? restart_(runtime_) : "the run cannot restart"; }
    // The lines logged since the file started, those of the saves still being written
    // included: a queued save logs when its write ends, so the lines wait for it.
    std::vector<engine::LogLine> LogLines() const;
    // The file's bundle host, or nullptr when it declares none.
    ScenarioHost* host() const { return host_; }
    void SetHost(ScenarioHost* host) { host_ = host; }

    // "Root/Child/Grandchild" from the roots of the open scenes and then the kept objects, the
    // way scene files name objects (inactive ones included); failing that, the first active
    // object with that name. nullptr when neither finds one.
    engine::GameObject* FindObject(std::string_view path) const;

    // A step with a "label" marks where it began, for the "since" of later steps.
    void Mark(const std::string& label);
    // How many log lines there were when the labelled step began; 0 for a label not seen
    // (the file's check refuses a "since" that names no earlier step).
    size_t LogMark(const std::string& label) const;
    // How many plays the audio source (by packed id) had logged when the labelled step began;
    // the point plays go under 0.
    size_t SoundMark(const std::string& label, std::uint64_t source) const;
    // How many lists had ever been started when the labelled step began.
    std::uint64_t RunMark(const std::string& label) const;
    // How many messages had ever been delivered when the labelled step began.
    std::uint64_t MessageMark(const std::string& label) const;
    // How many requests the host had had for the path when the labelled step began.
    int RequestMark(const std::string& label, std::string_view path) const;

  private:
    std::map<std::string, size_t, std::less<>> logMarks_;
    std::map<std::string, std::uint64_t, std::less<>> runMarks_;
    std::map<std::string, std::uint64_t, std::less<>> messageMarks_;
    std::map<std::string, std::map<std::uint64_t, size_t>, std::less<>> soundMarks_;
    std::map<std::string, std::map<std::string, int, std::less<>>, std::less<>> requestMarks_;
    ScenarioHost* host_ = nullptr;
    engine::Runtime* runtime_;
    const engine::LogCapture& log_;
    std::function<std::string(engine::Runtime*&)> restart_;
};

}  // namespace mirewind
