#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "platform/engine/Settings.h"

namespace mirewind {

// Runs scenario files: each in an engine of its own, with the scenes and settings it names,
// then its steps in order. A failed expectation is a line of output and the scenario goes on;
// a file that cannot be read, a malformed step, a scene that does not load or an action step
// that cannot be carried out is a failure too and ends that file. docs/scenarios.md has the
// format.
class ScenarioRunner {
  public:
    // `settings` are the run's (content folder, settings file); a file's own "settings" go on
    // top of them for its engine.
    ScenarioRunner(engine::Settings settings, std::ostream& out);

    // Runs one file and prints a line for each failure in it.
    void RunFile(const std::filesystem::path& file);

    // Expectations that held, and failures of every kind, over the files run so far.
    int Passed() const { return passed_; }
    int Failed() const { return failed_; }

    // Prints "N passed, N failed" and answers the exit status: 1 on any failure, else 0.
    int Finish();

  private:
    void RunParsed(const std::string& label, const nlohmann::json& scenario);
    void Fail(const std::string& label, const std::string& message);

    engine::Settings settings_;
    std::ostream& out_;
    int passed_ = 0;
    int failed_ = 0;
};

}  // namespace mirewind
