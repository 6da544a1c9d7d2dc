#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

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

    // What one file gave: its expectations that held and its failure lines.
    struct FileResult {
        std::string file;
        int passed = 0;
        std::vector<std::string> failures;
        double seconds = 0.0;
    };

    // Runs one file and prints a line for each failure in it.
    void RunFile(const std::filesystem::path& file);
    // Runs the files, `jobs` at a time, each in a process of its own when jobs > 1 (the runs
    // share the process's environment, its data folder and its statics otherwise); prints each
    // file's lines in the order of the files.
    void RunFiles(const std::vector<std::string>& files, int jobs);

    const std::vector<FileResult>& Results() const { return results_; }
    // A JUnit XML report of the files run so far: a test case per file. False, with `error`,
    // when the file cannot be written.
    bool WriteJUnit(const std::filesystem::path& path, std::string& error) const;

    // Expectations that held, and failures of every kind, over the files run so far.
    int Passed() const { return passed_; }
    int Failed() const { return failed_; }

    // Prints "N passed, N failed" and answers the exit status: 1 on any failure, else 0.
    int Finish();

  private:
    // `folder` is the scenario file's, which its host's paths are taken from.
    void RunParsed(const std::string& label, const nlohmann::json& scenario,
                   const std::filesystem::path& folder);
    void Fail(const std::string& label, const std::string& message);
    void RunFileSteps(const std::filesystem::path& file, const std::string& label);
    void RunInChildren(const std::vector<std::string>& files, int jobs);

    engine::Settings settings_;
    std::ostream& out_;
    int passed_ = 0;
    int failed_ = 0;
    std::vector<FileResult> results_;
};

}  // namespace mirewind
