/*
 * Turns the program's arguments into one call of the command they name, and answers that command's
 * exit status. RunCli declares the whole command tree first, with each option bound to a local
 * variable; the parse fills those locals, and a chain of tests then runs the first command found
 * parsed. Commands that need settings get them from LoadSettings, which merges the settings file,
 * the environment and the command line. The order of the tests matters where one command is nested
 * in another, as under `sim`. The helpers above RunCli carry out the small commands and work out
 * the values the larger ones are handed.
 */
#include "app/Cli.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/BundleCommand.h"
#include "app/Play.h"
#include "app/ReplayCommand.h"
#include "app/SaveCommand.h"
#include "app/ScenarioRunner.h"
#include "app/ServeCommand.h"
#include "app/SimDatabase.h"
#include "app/SimReport.h"
#include "app/SimRunner.h"
#include "app/SimWorker.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

namespace {

// The options that stand before any command. An empty string means the option was not given, which
// LoadSettings and ForwardedOptions both rely on.
struct CommonOptions {
    std::string settingsFile;
    std::string contentFolder;
    std::string logLevel = "info";
};

// The settings file named on the command line, else config/settings.json beside the content.
engine::Settings LoadSettings(const CommonOptions& options) {
    engine::Settings settings;
    std::filesystem::path file = options.settingsFile;
    // Without --settings, the file is looked for next to the content folder: "game/content" gives
    // "game/config/settings.json". Only --content steers this search; MIREWIND_CONTENT and the
    // file's own "content.folder" are read later and do not.
    if (file.empty()) {
        std::filesystem::path content = options.contentFolder.empty()
                                            ? std::filesystem::path("content")
                                            : std::filesystem::path(options.contentFolder);
        auto candidate = content.parent_path() / "config" / "settings.json";
        // A bare name such as "content" has no parent, so the file is sought below the working
        // directory.
        if (content.parent_path().empty())
            candidate = "config/settings.json";
        // A missing default file is no error: `file` stays empty and nothing is loaded.
        if (std::filesystem::exists(candidate))
            file = candidate;
    }
    if (!file.empty())
        settings.Load(file);
    // The content folder comes from the first of these that gives one: --content,
    // MIREWIND_CONTENT, "content.folder" of the settings file, and last "content". A variable set
    // to nothing counts as not set.
    std::string content = options.contentFolder;
    if (content.empty()) {
        if (const char* env = std::getenv("MIREWIND_CONTENT"))
            content = env;
    }
    // Only a settings file without the key gets the default here; otherwise `content` stays empty,
    // so the Set below leaves the file's value alone.
    if (content.empty() && !settings.Has("content.folder"))
        content = "content";
    // This has to follow Load, so that the command line and the environment win over the file.
    if (!content.empty())
        settings.Set("content.folder", content);
    return settings;
}

// Anything but "error" and "warning" means info. The parser lets only the three names through, so
// a level added to its list needs a branch here too.
void ApplyLogLevel(const std::string& level) {
    if (level == "error")
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    else if (level == "warning")
        engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    else
        engine::Log::SetConsoleLevel(engine::LogLevel::Info);
}

int RunScene(const CommonOptions& options, const std::string& scene, int frames) {
    engine::Runtime runtime(LoadSettings(options));
    // A scene that does not load ends the command with status 1 before any frame is run.
    if (!runtime.Scenes().LoadNow(scene))
        return 1;
    runtime.Run(frames);
    std::cout << "ran " << frames << " frames of " << runtime.Scenes().ActiveSceneName() << " ("
              << runtime.GetWorld().ObjectCount() << " objects)\n";
    return 0;
}

// The defaults run every named file, one at a time, and write no report.
struct ScenarioOptions {
    std::vector<std::string> files;
    std::string junit;
    std::string filter;
    int jobs = 1;
};

int RunScenarios(const CommonOptions& options, const ScenarioOptions& scenarios) {
    std::vector<std::string> files;
    // An empty filter is found at position 0 of any path, so without --filter every file stays.
    // The match is on plain text anywhere in the path, folders included, and keeps the order
    // given.
    for (const auto& file : scenarios.files)
        if (file.find(scenarios.filter) != std::string::npos)
            files.push_back(file);
    ScenarioRunner runner(LoadSettings(options), std::cout);
    runner.RunFiles(files, scenarios.jobs);
    // The status is taken before the report is written, so a report that is written leaves the
    // outcome of the scenarios as it was, while one that cannot be written turns it into 1.
    int status = runner.Finish();
    if (!scenarios.junit.empty()) {
        std::string error;
        if (!runner.WriteJUnit(scenarios.junit, error)) {
            std::cerr << error << '\n';
            return 1;
        }
    }
    return status;
}

// The program's own options that every session's process of `sim` needs too.
std::vector<std::string> ForwardedOptions(const CommonOptions& options) {
    // Rebuilds the arguments from the parsed values, an option and its value as two entries:
    // --content data gives {"--content", "data"}. Options not given are left out, so a session's
    // process looks for its defaults by the same rules. --log-level is not passed on.
    std::vector<std::string> args;
    if (!options.settingsFile.empty())
        args.insert(args.end(), {"--settings", options.settingsFile});
    if (!options.contentFolder.empty())
        args.insert(args.end(), {"--content", options.contentFolder});
    return args;
}

int MergeSimFiles(const std::string& out, const std::vector<std::string>& inputs) {
    std::string problem;
    auto db = SimDatabase::Open(out, &problem);
    if (!db) {
        std::cerr << "sim merge: " << problem << "\n";
        return 1;
    }
    // The inputs are merged one after another into the same database, and the first that fails
    // ends the command with 1, leaving those after it untried.
    for (const auto& input : inputs) {
        if (!db->MergeFrom(input, &problem)) {
            std::cerr << "sim merge: " << problem << "\n";
            return 1;
        }
    }
    // The number of sessions is read back from the combined database, so it includes whatever that
    // file already held.
    std::cout << "sim merge: " << db->Seeds().size() << " sessions from " << inputs.size()
              << " files in " << out << "\n";
    return 0;
}

// The width of the terminal standard output is, or 0 when it is a file or a pipe.
int TerminalColumns() {
    if (!::isatty(STDOUT_FILENO))
        return 0;
    // Zeroed first, as the call may fail and leave it unfilled. A terminal may also report 0
    // columns; both cases fall to the usual 80, since 0 would tell the caller there is no
    // terminal.
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
}  // namespace

// The parser keeps references to the locals below and writes to them during the parse, so they
// must be declared before it and live past it. What a local holds beforehand is the option's
// default.
int RunCli(int argc, char** argv) {
    CLI::App app{"Mirewind: the game, headless, and its tools"};
    app.set_version_flag("--version", std::string("mirewind ") + MIREWIND_VERSION);
    CommonOptions options;
    app.add_option("--settings", options.settingsFile, "Settings file (JSON)")
        ->check(CLI::ExistingFile);
    app.add_option("--content", options.contentFolder, "Content folder")
        ->check(CLI::ExistingDirectory);
    app.add_option("--log-level", options.logLevel, "Lowest level of log lines shown")
        ->check(CLI::IsMember({"info", "warning", "error"}));
    // Exactly one command must be named; none at all is a parse error.
    app.require_subcommand(1);

    std::string scene;
    int frames = 60;
    auto* run = app.add_subcommand("run", "Load a scene and step it headless");
    run->add_option("scene", scene, "Scene name")->required();
    run->add_option("--frames", frames, "Frames to step")->check(CLI::NonNegativeNumber);

    ScenarioOptions scenarioOptions;
    auto* scenario = app.add_subcommand("scenario", "Run scenario files (docs/scenarios.md)");
    scenario->add_option("files", scenarioOptions.files, "Scenario files (JSON)")->required();
    scenario->add_option("--junit", scenarioOptions.junit, "Write a JUnit XML report to FILE");
    scenario
        ->add_option("-j,--jobs", scenarioOptions.jobs,
                     "Files run at once, each in a process of its own")
        ->check(CLI::Range(1, 64));
    scenario->add_option("--filter", scenarioOptions.filter,
                         "Run only the files whose path contains TEXT");

    PlayOptions play;
    auto* playCommand =
        app.add_subcommand("play", "Play headless from the title screen with the autopilot");
    playCommand->add_option("--seed", play.seed, "Seed of the engine random");
    playCommand->add_option("--max-seconds", play.maxSeconds, "Game seconds before giving up")
        ->check(CLI::PositiveNumber);
    playCommand
        ->add_option("--bundles", play.bundles, "Built bundles to serve (default: the build's)")
        ->check(CLI::ExistingDirectory);
    playCommand->add_option(
        "--data", play.data,
        "Folder of the store, saves and cache (default: a fresh temporary one; with "
        "--interactive, your own data folder)");
    playCommand->add_option("--stages", play.stages, "Stages to play")->check(CLI::Range(1, 100));
    playCommand->add_option("--stage", play.startStage, "Start at this stage (7: the extra stage)")
        ->check(CLI::Range(1, 7));
    playCommand->add_option("--language", play.language, "The device's language")
        ->check(CLI::IsMember({"ja", "en"}));
    playCommand->add_flag("--interactive", play.interactive, "Play from the terminal (q quits)");
    playCommand->add_flag("--quiet", play.quiet, "Only the start and the summary");
    playCommand->add_flag("--realtime", play.realtime, "Pace the frames to real time");
    playCommand->add_option("--record", play.record,
                            "Write the session to FILE as a replay (docs/replays.md)");
    // Kept in a variable because the options of the page name it in needs(): giving --port, say,
    // without --web is a parse error rather than an option silently ignored.
    auto* web = playCommand->add_flag(
        "--web", play.web, "Play in a browser: serve the page and print its address (Ctrl-C ends)");
    playCommand->add_option("--port", play.port, "The page's port (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->needs(web);
    playCommand
        ->add_option("--host", play.host,
                     "The address the page is served on (default 127.0.0.1, the loopback only)")
        ->needs(web);
    playCommand->add_flag("--autopilot", play.autopilot, "The autopilot plays; the page watches")
        ->needs(web);
    playCommand->add_option("--speed", play.speed, "Game seconds a real second (default 1)")
        ->check(CLI::Range(0.05, 20.0))
        ->needs(web);
    playCommand
        ->add_flag("--frames-on-request", play.framesOnRequest,
                   "For tests: frames run only when the page in control asks for them")
        ->needs(web);
    playCommand->add_option("--page", play.page, "The built page to serve (default: the build's)")
        ->check(CLI::ExistingDirectory)
        ->needs(web);
    web->excludes("--interactive");
    // The program's own options (--log-level) may follow the command too.
    playCommand->fallthrough();

    SimOptions sim;
    // Held as text, since I/N is no single number; it is split and checked after the parse.
    std::string shard;
    auto* simCommand = app.add_subcommand(
        "sim", "Play many seeded autopilot sessions on worker processes into a results file");
    simCommand->add_option("--sessions", sim.sessions, "Sessions to play")
        ->check(CLI::PositiveNumber);
    simCommand->add_option("--jobs,-j", sim.jobs, "Worker processes (default: every processor)")
        ->check(CLI::NonNegativeNumber);
    simCommand->add_option("--seed-from", sim.seedFrom, "First seed");
    simCommand->add_option("--stages", sim.plan.stages, "Stages per session")
        ->check(CLI::Range(1, 100));
    simCommand->add_option("--stage", sim.plan.startStage, "Start at this stage")
        ->check(CLI::Range(1, 7));
    simCommand->add_option("--language", sim.plan.language, "The device's language")
        ->check(CLI::IsMember({"ja", "en"}));
    simCommand->add_option("--out", sim.out, "Results file (SQLite)");
    simCommand->add_flag("--resume", sim.resume, "Go on with a run that was stopped");
    simCommand->add_option("--shard", shard, "Play part I (from 0) of N of the seed range: I/N");
    simCommand
        ->add_option("--max-seconds", sim.plan.maxSeconds,
                     "Game seconds before a session counts as stuck")
        ->check(CLI::PositiveNumber);
    simCommand
        ->add_option("--wall-seconds", sim.wallSeconds,
                     "Real seconds before a session counts as hung")
        ->check(CLI::PositiveNumber);
    simCommand->add_flag("--strict", sim.strict,
                         "Exit status 1 when a session is stuck, hung, crashed or failed");
    // An empty group keeps the option out of the help while it still parses.
    simCommand->add_option("--worker", sim.program, "Program each session runs in")->group("");
    simCommand->fallthrough();
    std::string reportFile, reportOut, reportFormat = "html", reportScript;
    // `sim` does not require a subcommand, so `sim` alone plays sessions, while `report` and
    // `merge` work on finished files. The --out here is the report's own and fills a different
    // variable from the one of `sim`.
    auto* simReport = simCommand->add_subcommand("report", "Write the report of a results file");
    simReport->add_option("file", reportFile, "Results file")->required()->check(CLI::ExistingFile);
    simReport->add_option("--out", reportOut, "Report file")->required();
    simReport->add_option("--format", reportFormat, "html (a page with plots) or csv")
        ->check(CLI::IsMember({"html", "csv"}));
    simReport
        ->add_option("--script", reportScript, "The bundled chart script (default: the build's)")
        ->check(CLI::ExistingFile);
    std::string mergeOut;
    std::vector<std::string> mergeInputs;
    auto* simMerge = simCommand->add_subcommand("merge", "Combine the results files of shards");
    // Positionals fill in the order they are declared: `merge all.db a.db b.db` writes all.db from
    // the other two. Swapping the declarations would make an input the output.
    simMerge->add_option("out", mergeOut, "Combined file")->required();
    simMerge->add_option("inputs", mergeInputs, "Results files of the shards")
        ->required()
        ->check(CLI::ExistingFile);

    int sessionSeed = 0;
    SimPlan sessionPlan;
    // Hidden from the help, as `sim` starts it rather than a person. Its ranges and languages
    // repeat those of `sim`; if they were narrower here, a plan that `sim` accepts would be
    // refused by each session's process.
    auto* simSession = app.add_subcommand("sim-session", "One session of sim, as its worker");
    simSession->group("");
    simSession->add_option("--seed", sessionSeed)->required();
    simSession->add_option("--stages", sessionPlan.stages)->check(CLI::Range(1, 100));
    simSession->add_option("--stage", sessionPlan.startStage)->check(CLI::Range(1, 7));
    simSession->add_option("--language", sessionPlan.language)->check(CLI::IsMember({"ja", "en"}));
    simSession->add_option("--max-seconds", sessionPlan.maxSeconds)->check(CLI::PositiveNumber);

    ReplayOptions replay;
    auto* replayCommand = app.add_subcommand(
        "replay", "Play a recorded session again headless and check it ends as recorded");
    replayCommand->add_option("file", replay.file, "The replay (from play --record)")->required();
    replayCommand
        ->add_option("--bundles", replay.bundles, "Built bundles to serve (default: the build's)")
        ->check(CLI::ExistingDirectory);
    replayCommand->add_option("--data", replay.data,
                              "An empty folder for the store, saves and cache (default: a fresh "
                              "temporary one)");
    replayCommand->add_flag("--quiet", replay.quiet, "Only the start and the summary");
    auto* replayWeb = replayCommand->add_flag(
        "--web", replay.web,
        "Show it in the browser viewer: pause, step, speed, seek (Ctrl-C ends)");
    replayCommand->add_option("--port", replay.port, "The viewer's port (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->needs(replayWeb);
    replayCommand->add_option("--speed", replay.speed, "Game seconds a real second (default 1)")
        ->check(CLI::Range(0.05, 20.0))
        ->needs(replayWeb);
    replayCommand
        ->add_option("--page", replay.page, "The built page to serve (default: the build's)")
        ->check(CLI::ExistingDirectory)
        ->needs(replayWeb);
    replayCommand->fallthrough();

    auto* save = app.add_subcommand("save", "Inspect or start over the stored progress record");
    // One of the three subcommands must follow, which the dispatch at the end counts on.
    save->require_subcommand(1);
    auto* saveShow = save->add_subcommand("show", "Print every stored entry as JSON");
    bool resetConfirmed = false;
    auto* saveReset = save->add_subcommand("reset", "Start a new save (asks first)");
    saveReset->add_flag("--yes,-y", resetConfirmed, "Start over without asking");
    auto* savePath = save->add_subcommand("path", "Print where the store lives");

    ServeCommand::Options serveOptions;
    std::string serveFolder;
    auto* serve = app.add_subcommand("serve", "Serve a folder of bundles over HTTP on 127.0.0.1");
    serve->add_option("folder", serveFolder, "Folder to serve")
        ->required()
        ->check(CLI::ExistingDirectory);
    serve->add_option("--port", serveOptions.port, "Port (0: any free port)")
        ->check(CLI::Range(0, 65535));
    serve->add_flag("--hosting-info", serveOptions.hostingInfo,
                    "Also answer the hosting-info file");

    std::string bundleContent, bundleOut;
    auto* bundle = app.add_subcommand("bundle", "Build content bundles");
    bundle->require_subcommand(1);
    auto* bundleBuild =
        bundle->add_subcommand("build", "Build the bundles of content/bundles.json into OUT");
    bundleBuild->add_option("content", bundleContent, "Content folder")
        ->required()
        ->check(CLI::ExistingDirectory);
    bundleBuild->add_option("out", bundleOut, "Output folder")->required();

    // The macro returns from RunCli on a parse error, and also after --help or --version, with the
    // status the library gives. Past this line the checks declared above have held.
    CLI11_PARSE(app, argc, argv);
    // Set before any settings are loaded or a runtime is made, so that their log lines already
    // follow the chosen level.
    ApplyLogLevel(options.logLevel);

    if (run->parsed())
        return RunScene(options, scene, frames);
    if (scenario->parsed())
        return RunScenarios(options, scenarioOptions);
    if (playCommand->parsed()) {
        play.terminalColumns = TerminalColumns();
        return RunPlay(LoadSettings(options), play, std::cout, std::cerr);
    }
    if (simSession->parsed())
        return SimWorker::Run(LoadSettings(options), sessionPlan, sessionSeed, std::cout);
    // `report` and `merge` are tested before `sim`, because naming either marks its parent as
    // parsed too. Tested later, `sim merge` would be taken for a run of sessions.
    if (simReport->parsed())
        return SimReport::Write(reportFile, reportOut, reportFormat, reportScript, std::cerr);
    if (simMerge->parsed())
        return MergeSimFiles(mergeOut, mergeInputs);
    if (simCommand->parsed()) {
        // Checked by hand rather than with required(), which would demand the option of `sim
        // report` and `sim merge` as well.
        if (sim.out.empty()) {
            std::cerr << "sim: --out FILE is needed\n";
            return 2;
        }
        if (!shard.empty()) {
            const auto slash = shard.find('/');
            try {
                // "1/4" gives index 1 and count 4. Text without a slash throws here to share the
                // handler with std::stoi, which throws when it finds no number or one too large
                // for an int.
                if (slash == std::string::npos)
                    throw std::invalid_argument(shard);
                sim.shardIndex = std::stoi(shard.substr(0, slash));
                sim.shardCount = std::stoi(shard.substr(slash + 1));
            } catch (const std::exception&) {
                std::cerr << "sim: --shard takes I/N, as 0/4\n";
                return 2;
            }
        }
        if (sim.program.empty()) {
            // Sessions run in this same program unless --worker names another. The link leads to
            // the running executable whatever the working directory or PATH. With the error code a
            // failed read gives an empty path instead of an exception, and argv[0] stands in.
            std::error_code ec;
            sim.program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
            if (sim.program.empty())
                sim.program = argv[0];
        }
        sim.programArgs = ForwardedOptions(options);
        return SimRunner(sim).Run(std::cout, std::cerr);
    }
    if (replayCommand->parsed())
        return RunReplay(LoadSettings(options), replay, std::cout, std::cerr);
    if (serve->parsed()) {
        serveOptions.folder = serveFolder;
        // The limits on connections come from the settings file, not from options of `serve`.
        serveOptions.limits = BundleServer::LimitsFrom(LoadSettings(options));
        return ServeCommand(serveOptions).RunUntilInterrupted(std::cout, std::cerr);
    }
    // The content folder is the command's own positional here; --content and the settings play no
    // part.
    if (bundleBuild->parsed())
        return BundleCommand(bundleContent, bundleOut).Run();
    if (save->parsed()) {
        SaveCommand command(LoadSettings(options));
        if (saveShow->parsed())
            return command.Show(std::cout, std::cerr);
        // Standard input goes along for the question; --yes passes true.
        if (saveReset->parsed())
            return command.Reset(std::cin, std::cout, std::cerr, resetConfirmed);
        if (savePath->parsed())
            return command.Path(std::cout);
    }
    // The parser demands a command, and each has returned above, so a new command needs its own
    // test before this line or it would do nothing and report success.
    return 0;
}

}  // namespace mirewind
