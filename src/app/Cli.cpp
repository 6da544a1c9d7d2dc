#include "app/Cli.h"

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
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

namespace {

struct CommonOptions {
    std::string settingsFile;
    std::string contentFolder;
    std::string logLevel = "info";
};

// The settings file named on the command line, else config/settings.json beside the content.
engine::Settings LoadSettings(const CommonOptions& options) {
    engine::Settings settings;
    std::filesystem::path file = options.settingsFile;
    if (file.empty()) {
        std::filesystem::path content = options.contentFolder.empty()
                                            ? std::filesystem::path("content")
                                            : std::filesystem::path(options.contentFolder);
        auto candidate = content.parent_path() / "config" / "settings.json";
        if (content.parent_path().empty())
            candidate = "config/settings.json";
        if (std::filesystem::exists(candidate))
            file = candidate;
    }
    if (!file.empty())
        settings.Load(file);
    std::string content = options.contentFolder;
    if (content.empty()) {
        if (const char* env = std::getenv("MIREWIND_CONTENT"))
            content = env;
    }
    if (content.empty() && !settings.Has("content.folder"))
        content = "content";
    if (!content.empty())
        settings.Set("content.folder", content);
    return settings;
}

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
    if (!runtime.Scenes().LoadNow(scene))
        return 1;
    runtime.Run(frames);
    std::cout << "ran " << frames << " frames of " << runtime.Scenes().ActiveSceneName() << " ("
              << runtime.GetWorld().ObjectCount() << " objects)\n";
    return 0;
}

int RunScenarios(const CommonOptions& options, const std::vector<std::string>& files) {
    ScenarioRunner runner(LoadSettings(options), std::cout);
    for (const auto& file : files)
        runner.RunFile(file);
    return runner.Finish();
}

}  // namespace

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
    app.require_subcommand(1);

    std::string scene;
    int frames = 60;
    auto* run = app.add_subcommand("run", "Load a scene and step it headless");
    run->add_option("scene", scene, "Scene name")->required();
    run->add_option("--frames", frames, "Frames to step")->check(CLI::NonNegativeNumber);

    std::vector<std::string> scenarioFiles;
    auto* scenario = app.add_subcommand("scenario", "Run scenario files (docs/scenarios.md)");
    scenario->add_option("files", scenarioFiles, "Scenario files (JSON)")->required();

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

    CLI11_PARSE(app, argc, argv);
    ApplyLogLevel(options.logLevel);

    if (run->parsed())
        return RunScene(options, scene, frames);
    if (scenario->parsed())
        return RunScenarios(options, scenarioFiles);
    if (playCommand->parsed())
        return RunPlay(LoadSettings(options), play, std::cout, std::cerr);
    if (replayCommand->parsed())
        return RunReplay(LoadSettings(options), replay, std::cout, std::cerr);
    if (serve->parsed()) {
        serveOptions.folder = serveFolder;
        serveOptions.limits = BundleServer::LimitsFrom(LoadSettings(options));
        return ServeCommand(serveOptions).RunUntilInterrupted(std::cout, std::cerr);
    }
    if (bundleBuild->parsed())
        return BundleCommand(bundleContent, bundleOut).Run();
    if (save->parsed()) {
        SaveCommand command(LoadSettings(options));
        if (saveShow->parsed())
            return command.Show(std::cout, std::cerr);
        if (saveReset->parsed())
            return command.Reset(std::cin, std::cout, std::cerr, resetConfirmed);
        if (savePath->parsed())
            return command.Path(std::cout);
    }
    return 0;
}

}  // namespace mirewind
