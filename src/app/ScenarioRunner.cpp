/*
 * Takes JSON scenario files through reading, checking, engine start and steps, and turns the
 * outcome into counters, failure lines, an exit status and a JUnit report. RunFile opens a result
 * entry and times the work, RunFileSteps reads and parses the text, and RunParsed validates the
 * whole scenario before it boots an engine and runs the steps. Failures found on the way go
 * through Fail, which writes to the newest entry of results_, so an entry has to be pushed first.
 * With several jobs, RunInChildren forks a process per file and folds the children's results back
 * into the same counters and list.
 */
#include "app/ScenarioRunner.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/MarkupText.h"
#include "app/ScenarioContext.h"
#include "app/ScenarioHost.h"
#include "app/ScenarioStep.h"
#include "app/ScenarioVerb.h"
#include "core/PlayerData.h"
#include "platform/engine/Device.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"
#include "platform/runner/ConsumableDatabase.h"

namespace mirewind {

using nlohmann::json;

namespace {

constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";

// Points the data folder (store, saves, caches) at an empty folder of its own while a scenario
// runs, so that nothing one run leaves behind changes the next, and nothing a scenario does
// touches the player's data.
class ScratchDataHome {
  public:
    // folder_ is set only once the folder exists. While it is empty the environment has not been
    // touched, Ready() is false and the destructor has nothing to undo.
    ScratchDataHome() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "mirewind-scenario-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so pattern holds the real folder
        // name afterwards.
        if (ec || !mkdtemp(pattern.data()))
            return;
        folder_ = pattern;
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned.
        if (const char* previous = std::getenv(kDataHomeVariable))
            previous_ = previous;
        setenv(kDataHomeVariable, folder_.c_str(), 1);
    }
    ~ScratchDataHome() {
        if (folder_.empty())
            return;
        if (previous_)
            setenv(kDataHomeVariable, previous_->c_str(), 1);
        else
            unsetenv(kDataHomeVariable);
        std::error_code ec;
        // The error_code overload keeps a folder that cannot be removed from throwing out of a
        // destructor.
        std::filesystem::remove_all(folder_, ec);
    }
    // A copy would restore the variable and delete the folder a second time, possibly while the
    // other object still needs them.
    ScratchDataHome(const ScratchDataHome&) = delete;
    ScratchDataHome& operator=(const ScratchDataHome&) = delete;

    bool Ready() const { return !folder_.empty(); }

  private:
    std::filesystem::path folder_;
    // Empty when the variable was not set at all, which is restored with unsetenv and differs from
    // being set to "".
    std::optional<std::string> previous_;
};

// Nested objects become dotted keys, so a file's settings add to those of the run instead of
// replacing whole sections: {"device": {"language": "Japanese"}} and
// {"device.language": "Japanese"} are the same.
void Merge(engine::Settings& settings, const json& values, const std::string& prefix) {
    for (const auto& [key, value] : values.items()) {
        std::string path = prefix.empty() ? key : prefix + "." + key;
        // An empty object is stored as a value, since recursing into it would set nothing. {"a":
        // {"b": 1, "c": {}}} sets "a.b" to 1 and "a.c" to {}. Arrays are stored whole.
        if (value.is_object() && !value.empty())
            Merge(settings, value, path);
        else
            settings.Set(path, value);
    }
}

// Returns the first problem found, or "" when there is none. No member is required, but an unknown
// one is an error, so a misspelt key is reported instead of ignored. RunParsed relies on the types
// checked here when it reads scenes, settings and unusedDraws without testing them again.
std::string CheckTop(const json& scenario) {
    if (!scenario.is_object())
        return "a scenario file is a JSON object";
    for (const auto& [key, value] : scenario.items()) {
        if (key == "name") {
            if (!value.is_string())
                return "\"name\" must be a string";
        } else if (key == "settings") {
            if (!value.is_object())
                return "\"settings\" must be an object";
        } else if (key == "scenes") {
            if (!value.is_array())
                return "\"scenes\" must be a list of scene names";
            for (const auto& scene : value)
                if (!scene.is_string() || scene.get_ref<const std::string&>().empty())
                    return "\"scenes\" must be a list of scene names, not " +
                           ScenarioStep::Brief(value);
        } else if (key == "steps") {
            if (!value.is_array())
                return "\"steps\" must be a list of steps";
        } else if (key == "host") {
            // Checked whole by ScenarioHost before anything runs.
        } else if (key == "unusedDraws") {
            if (!value.is_boolean())
                return "\"unusedDraws\" must be true or false";
        } else {
            return fmt::format("unknown member \"{}\" of a scenario", key);
        }
    }
    return {};
}

// Every "since" in a step names the label of an earlier step; "" when they all do.
std::string CheckSince(const json& j, const std::set<std::string>& labels) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            // A "since" at any depth is looked up. RunParsed adds a step's own label to the set
            // only after this check, so a step cannot refer to itself.
            if (key == "since" && value.is_string() && !labels.count(value.get<std::string>()))
                return fmt::format(
                    "\"since\" names no earlier step: no step before this one has "
                    "the label {}",
                    value.dump());
            if (auto e = CheckSince(value, labels); !e.empty())
                return e;
        }
    } else if (j.is_array()) {
        for (const auto& value : j)
            if (auto e = CheckSince(value, labels); !e.empty())
                return e;
    }
    return {};
}

// The host verbs in a step, nested ones included, need the file's host, and a "release" of a
// path needs a pause of it there; "" when they have what they need.
std::string CheckHostVerbs(const json& j, const ScenarioHost* host) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            if ((key == "expectRequests" || key == "release") && !host)
                return fmt::format("\"{}\" needs the file's \"host\", and it declares none", key);
            // host is not null here: a "release" without a host has already returned above.
            if (key == "release" && value.is_string() &&
                !host->Pauses(value.get_ref<const std::string&>()))
                return fmt::format("\"release\": the host has no pause of {}", value.dump());
            if (auto e = CheckHostVerbs(value, host); !e.empty())
                return e;
        }
    } else if (j.is_array()) {
        for (const auto& value : j)
            if (auto e = CheckHostVerbs(value, host); !e.empty())
                return e;
    }
    return {};
}

std::string StepLine(size_t index, const std::string& message, const json& step) {
    // Indexes count from zero and messages from one, so index 0 is printed as "step 1".
    return fmt::format("step {}: {} (in {})", index + 1, message, ScenarioStep::Brief(step));
}

}  // namespace

// The stream is held by reference and has to outlive the runner, while the settings are the
// runner's own.
ScenarioRunner::ScenarioRunner(engine::Settings settings, std::ostream& out)
    : settings_(std::move(settings)), out_(out) {}

// Each call counts as one failure, so a file with three malformed steps adds at least three to
// failed_, not one.
void ScenarioRunner::Fail(const std::string& label, const std::string& message) {
    ++failed_;
    out_ << label << ": " << message << '\n';
    if (!results_.empty())
        results_.back().failures.push_back(message);
}

void ScenarioRunner::RunFile(const std::filesystem::path& file) {
    std::string label = file.string();
    // The entry goes in before any work, because Fail appends to results_.back() and would
    // otherwise write to the previous file's entry.
    results_.push_back({label, 0, {}, 0.0});
    const int passedBefore = passed_;
    const auto started = std::chrono::steady_clock::now();
    // The steps are in a function of their own so that its many early returns still come back
    // here, where the count and time are filled in.
    RunFileSteps(file, label);
    // passed_ runs on over all files, so the file's share is the difference: 12 before and 15
    // after gives 3.
    results_.back().passed = passed_ - passedBefore;
    results_.back().seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void ScenarioRunner::RunFileSteps(const std::filesystem::path& file, const std::string& label) {
    std::error_code ec;
    // With an error_code neither query throws. A folder exists but is not a regular file, so it
    // gets the first message.
    if (!std::filesystem::is_regular_file(file, ec)) {
        Fail(label, std::filesystem::exists(file, ec) ? "cannot be read: not a file"
                                                      : "cannot be read: no such file");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Fail(label, std::string("cannot be read: ") + std::strerror(errno));
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        Fail(label, "cannot be read: read error");
        return;
    }
    const std::string body = text.str();
    // CheckSince, CheckHostVerbs and Merge recurse once per level of nesting, so this limit also
    // bounds how deep they go.
    if (engine::NestsDeeperThan(body, engine::kMaxJsonDepth)) {
        Fail(label,
             fmt::format("not valid JSON: nested deeper than {} levels", engine::kMaxJsonDepth));
        return;
    }
    json scenario;
    try {
        scenario = json::parse(body);
    } catch (const json::exception& e) {
        // A syntax error, or a number too large for any of the library's types.
        // what() leads with the library's exception id; the position and reason follow it.
        std::string what = e.what();
        if (auto at = what.find("] "); at != std::string::npos)
            what = what.substr(at + 2);
        Fail(label, "not valid JSON: " + what);
        return;
    }
    // A bare name such as "a.json" has an empty parent path, and "." then stands for the current
    // folder.
    RunParsed(label, scenario, file.parent_path().empty() ? "." : file.parent_path());
}

// Works in two phases: everything that can be checked without an engine comes first, and each
// problem there ends the file before the data folder, host or engine is started.
void ScenarioRunner::RunParsed(const std::string& label, const json& scenario,
                               const std::filesystem::path& folder) {
    if (auto error = CheckTop(scenario); !error.empty()) {
        Fail(label, error);
        return;
    }
    std::unique_ptr<ScenarioHost> host;
    if (auto it = scenario.find("host"); it != scenario.end()) {
        std::string error;
        // The host is built before the steps are parsed because CheckHostVerbs asks it which paths
        // it pauses. It starts serving only further down, once the settings are merged.
        host = ScenarioHost::FromJson(*it, folder, error);
        if (!host) {
            Fail(label, error);
            return;
        }
    }
    // Every step is checked before any runs: a typo in step 9 should not cost a run of 8.
    std::vector<ScenarioStep> steps;
    // A bad step sets this flag instead of returning, so one run reports the problems of all the
    // steps.
    bool malformed = false;
    if (auto it = scenario.find("steps"); it != scenario.end()) {
        std::set<std::string> labels;
        for (size_t i = 0; i < it->size(); ++i) {
            std::string error;
            if (auto step = ScenarioStep::Parse((*it)[i], error)) {
                if (auto e = CheckSince(step->Json(), labels); !e.empty()) {
                    Fail(label, StepLine(i, e, (*it)[i]));
                    malformed = true;
                } else if (auto hostError = CheckHostVerbs(step->Json(), host.get());
                           !hostError.empty()) {
                    Fail(label, StepLine(i, hostError, (*it)[i]));
                    malformed = true;
                }
                // The label is recorded even when a check above failed, so later steps that refer
                // to it do not bring up errors of their own. A step that does not parse adds no
                // label.
                if (const std::string* name = step->Label()) {
                    if (!labels.insert(*name).second) {
                        Fail(label, StepLine(i,
                                             "the label " + json(*name).dump() +
                                                 " is given to an earlier step too",
                                             (*it)[i]));
                        malformed = true;
                    }
                }
                steps.push_back(std::move(*step));
            } else {
                Fail(label, StepLine(i, error, (*it)[i]));
                malformed = true;
            }
        }
    }
    // Past this point steps has one entry for each step in the file, so an index into it is also
    // the position in the file that StepLine prints.
    if (malformed)
        return;

    // A copy, so one file's settings do not reach the next. The file's values are merged last and
    // win over the run's.
    engine::Settings settings = settings_;
    if (auto it = scenario.find("settings"); it != scenario.end())
        Merge(settings, *it, "");
    if (const json* language = settings.Find("device.language")) {
        // The type test has to come first: get<std::string>() throws on other types, and no try
        // block surrounds this code. ParseLanguage's Unknown counts as an error unless the setting
        // is literally "Unknown".
        if (!language->is_string() ||
            (engine::Device::ParseLanguage(language->get<std::string>()) ==
                 engine::SystemLanguage::Unknown &&
             *language != "Unknown")) {
            Fail(label, "settings: unknown device language " + ScenarioStep::Brief(*language));
            return;
        }
    }

    // Declared ahead of the engine, so on every way out the engine is destroyed first and the
    // folder removed afterwards.
    ScratchDataHome dataHome;
    if (!dataHome.Ready()) {
        Fail(label, "cannot make a data folder for the run");
        return;
    }
    if (host && !host->Start(settings)) {
        Fail(label, "the host cannot serve on 127.0.0.1");
        return;
    }
    engine::LogCapture log;
    // The consumable index and the progress record live for the program, as on the phone;
    // each file is a run of its own and must not see what an earlier file loaded.
    runner::ConsumableDatabase::ResetIndex();
    PlayerData::Forget();
    try {
        // Held by pointer because a restart step replaces the engine while the context and the
        // lambdas below stay in place.
        auto runtime = std::make_unique<engine::Runtime>(settings);
        runtime->GetWorld().KeepMessages(true);
        if (host)
            host->Attach(*runtime);
        // A named empty list, because scenes is a reference that loadScenes keeps using on
        // restarts. The contains test is needed: operator[] on a const object must not be given a
        // missing key.
        const json noScenes = json::array();
        const json& scenes = scenario.contains("scenes") ? scenario["scenes"] : noScenes;
        // Loads the file's scenes; "" or what went wrong.
        auto loadScenes = [&scenes](engine::Runtime& rt) -> std::string {
            for (const auto& scene : scenes) {
                const std::string& name = scene.get_ref<const std::string&>();
                if (!rt.Scenes().LoadNow(name)) {
                    const auto& errors = rt.Loader().LastErrors();
                    return fmt::format("scene \"{}\" could not be loaded{}{}", name,
                                       errors.empty() ? "" : ": ",
                                       errors.empty() ? "" : errors.front());
                }
            }
            return {};
        };
        if (auto error = loadScenes(*runtime); !error.empty()) {
            Fail(label, error);
            return;
        }
        ScenarioContext context(*runtime, log);
        context.SetHost(host.get());
        // As a player closing the game and opening it again: what the store did not save is
        // gone, the process's statics start over, and the new engine boots into the file's
        // scenes on the same data folder. Queued draws do not carry over.
        context.SetRestart([&](engine::Runtime*& current) -> std::string {
            // The old engine is destroyed before the statics are cleared and the new one is built,
            // so the two do not exist side by side and the old one's shutdown cannot refill what
            // was just reset.
            runtime.reset();
            runner::ConsumableDatabase::ResetIndex();
            PlayerData::Forget();
            runtime = std::make_unique<engine::Runtime>(settings);
            runtime->GetWorld().KeepMessages(true);
            if (host)
                host->Attach(*runtime);
            // The caller's pointer is updated before the scenes load, so it refers to the live
            // engine even when loading returns an error.
            current = runtime.get();
            return loadScenes(*runtime);
        });
        for (size_t index = 0; index < steps.size(); ++index) {
            ScenarioStep::Outcome outcome;
            if (const std::string* name = steps[index].Label())
                context.Mark(*name);
            try {
                outcome = steps[index].Run(context);
            } catch (const std::exception& e) {
                // Game code that throws breaks this step, not the whole run of files.
                outcome = {ScenarioStep::Result::Broken,
                           "game code threw " + scenario::DescribeException(e)};
            }
            // A draw that asked for other bounds than the queue said is a fault of this step,
            // whatever the step itself found.
            engine::Random& random = context.runtime().GetRandom();
            if (auto mismatches = random.TakeBoundsMismatches(); !mismatches.empty()) {
                std::string message = fmt::format("{}", fmt::join(mismatches, "; "));
                if (outcome.result == ScenarioStep::Result::Passed)
                    --passed_;
                // A broken step stays broken, since that result ends the file, and only gains the
                // mismatch text. Other results turn into a failure, after which the scenario goes
                // on.
                if (outcome.result != ScenarioStep::Result::Broken)
                    outcome = {ScenarioStep::Result::Failed, message};
                else
                    outcome.message += "; " + message;
            }
            switch (outcome.result) {
                case ScenarioStep::Result::Done:
                    break;
                case ScenarioStep::Result::Passed:
                    ++passed_;
                    break;
                case ScenarioStep::Result::Failed:
                    Fail(label, StepLine(index, outcome.message, steps[index].Json()));
                    break;
                case ScenarioStep::Result::Broken: {
                    // With 5 steps and a break at index 1, rest is 3 and the line ends "the 3
                    // steps after it did not run". A break in the last step adds nothing.
                    size_t rest = steps.size() - index - 1;
                    std::string line = StepLine(index, outcome.message, steps[index].Json());
                    if (rest > 0)
                        line += fmt::format("; the {} step{} after it did not run", rest,
                                            rest == 1 ? "" : "s");
                    Fail(label, line);
                    // Leaving here also skips the check for unused draws, which would otherwise
                    // report draws queued for steps that did not run.
                    return;
                }
            }
        }
        engine::Random& random = context.runtime().GetRandom();
        if (random.QueuedCount() > 0 && !scenario.value("unusedDraws", false))
            Fail(label,
                 fmt::format("{} queued draw{} left unused at the end ({} ints, {} floats, "
                             "{} points); \"unusedDraws\": true allows it",
                             random.QueuedCount(), random.QueuedCount() == 1 ? "" : "s",
                             random.QueuedInts(), random.QueuedFloats(), random.QueuedPoints()));
    } catch (const std::exception& e) {
        Fail(label, std::string("the engine threw while it started: ") + e.what());
    }
}

// A single file, or a job count of 1 or less, runs in this process without forking.
void ScenarioRunner::RunFiles(const std::vector<std::string>& files, int jobs) {
    if (jobs <= 1 || files.size() <= 1) {
        for (const auto& file : files)
            RunFile(file);
        return;
    }
    RunInChildren(files, jobs);
}

// Each child runs one file with a runner of its own and leaves its result as JSON in a file of
// the parent's scratch folder; the parent reads them back in the order of the files.
void ScenarioRunner::RunInChildren(const std::vector<std::string>& files, int jobs) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "mirewind-scenario-jobs-XXXXXX").string();
    // Without a folder to pass results through, the files run one after another in this process
    // instead.
    if (ec || !mkdtemp(pattern.data())) {
        for (const auto& file : files)
            RunFile(file);
        return;
    }
    const std::filesystem::path folder = pattern;
    auto resultFile = [&](size_t i) { return folder / (std::to_string(i) + ".json"); };
    // Maps each live child to the index of its file. endings holds the wait status by the same
    // index, or -1 when fork failed.
    std::map<pid_t, size_t> running;
    std::vector<int> endings(files.size(), 0);
    size_t next = 0;
    // Text still buffered at the fork would be copied into each child, which could then write it a
    // second time.
    out_.flush();
    while (next < files.size() || !running.empty()) {
        // Tops the children up to the limit, then waits for one to end. With 2 jobs and 5 files,
        // files 0 and 1 start together and file 2 starts when either is done.
        while (next < files.size() && running.size() < static_cast<size_t>(jobs)) {
            pid_t pid = fork();
            if (pid == 0) {
                // The child's lines are collected in a string rather than printed, so that the
                // parent can print them in file order.
                std::ostringstream lines;
                ScenarioRunner child(settings_, lines);
                child.RunFile(files[next]);
                const FileResult& r = child.results_.front();
                json out = {{"passed", r.passed},
                            {"failures", r.failures},
                            {"seconds", r.seconds},
                            {"output", lines.str()}};
                // The temporary stream is closed at the end of this statement. That matters
                // because _exit runs no destructors, and a stream still open would lose its
                // buffered text.
                std::ofstream(resultFile(next)) << out.dump();
                std::fflush(nullptr);
                // The child must not return into the parent's loop, and _exit also skips the exit
                // handlers and static destructors inherited from the parent.
                _exit(0);
            }
            if (pid < 0) {
                endings[next] = -1;
                ++next;
                continue;
            }
            running[pid] = next++;
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        // If every fork failed there is no child to wait for; waitpid then returns an error at
        // once and the loop ends.
        if (done < 0)
            break;
        // waitpid(-1) answers for any child of the process, so a pid that was not started here is
        // ignored.
        if (auto it = running.find(done); it != running.end()) {
            endings[it->second] = status;
            running.erase(it);
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        std::ifstream in(resultFile(i));
        // With exceptions turned off, an absent or cut-short result file gives a discarded value,
        // which is reported below as a failure of that file.
        json result = json::parse(in, nullptr, false);
        if (!in || result.is_discarded() || !result.is_object()) {
            results_.push_back({files[i], 0, {}, 0.0});
            int status = endings[i];
            // A negative status is the mark for a failed fork. A child killed by signal 11 is
            // reported with that number, and one that exited without a usable result gets the last
            // message.
            Fail(files[i],
                 status < 0 ? "could not start a process for the file"
                 : WIFSIGNALED(status)
                     ? fmt::format("the run of the file ended with signal {}", WTERMSIG(status))
                     : "the run of the file left no result");
            continue;
        }
        FileResult r{files[i], result.value("passed", 0),
                     result.value("failures", std::vector<std::string>{}),
                     result.value("seconds", 0.0)};
        // The child's own Fail has already formatted these lines, so they are copied out and
        // failed_ is raised by hand; calling Fail again would print them twice.
        out_ << result.value("output", std::string());
        passed_ += r.passed;
        failed_ += static_cast<int>(r.failures.size());
        results_.push_back(std::move(r));
    }
    std::filesystem::remove_all(folder, ec);
}

bool ScenarioRunner::WriteJUnit(const std::filesystem::path& path, std::string& error) const {
    int failures = 0;
    double seconds = 0.0;
    for (const auto& r : results_) {
        // Counts files, not lines: a file with three failure lines adds 1, in keeping with one
        // test case per file.
        failures += r.failures.empty() ? 0 : 1;
        seconds += r.seconds;
    }
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << fmt::format("<testsuites tests=\"{}\" failures=\"{}\" time=\"{:.3f}\">\n",
                       results_.size(), failures, seconds);
    xml << fmt::format(
        "  <testsuite name=\"scenarios\" tests=\"{}\" failures=\"{}\" errors=\"0\" "
        "time=\"{:.3f}\">\n",
        results_.size(), failures, seconds);
    for (const auto& r : results_) {
        // The stem drops folder and extension, so "a/door.json" is named "door"; the file
        // attribute keeps the full path.
        std::string name = std::filesystem::path(r.file).stem().string();
        xml << fmt::format(
            "    <testcase classname=\"scenario\" name=\"{}\" file=\"{}\" "
            "assertions=\"{}\" time=\"{:.3f}\"",
            MarkupEscaped(name), MarkupEscaped(r.file), r.passed, r.seconds);
        if (r.failures.empty()) {
            xml << "/>\n";
            continue;
        }
        // The attribute carries only the first failure and the body lists them all, the first
        // included.
        xml << fmt::format(">\n      <failure message=\"{}\">", MarkupEscaped(r.failures.front()));
        for (const auto& line : r.failures)
            xml << MarkupEscaped(line) << '\n';
        xml << "</failure>\n    </testcase>\n";
    }
    xml << "  </testsuite>\n</testsuites>\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << xml.str();
    // Closed before the test so that an error in writing the last buffered bytes shows in the
    // stream's state; the destructor would drop it.
    out.close();
    if (!out) {
        error = fmt::format("cannot write {}: {}", path.string(), std::strerror(errno));
        return false;
    }
    return true;
}

// With no files run both counters are zero and the status is 0.
int ScenarioRunner::Finish() {
    out_ << passed_ << " passed, " << failed_ << " failed\n";
    return failed_ > 0 ? 1 : 0;
}

}  // namespace mirewind
