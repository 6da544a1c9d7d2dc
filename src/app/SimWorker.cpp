#include "app/SimWorker.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "app/Play.h"
#include "app/SimSession.h"
#include "app/SimWatcher.h"

namespace mirewind {

namespace {

namespace fs = std::filesystem;

// Every session reads the same moment on the wall clock at its start, so the lottery's
// real-time wait comes out the same for a seed however long the machine takes.
constexpr std::chrono::sys_days kSimWallClock{std::chrono::year{2026} / 1 / 1};

}  // namespace

std::string SimWorker::ReplayCommand(const SimPlan& plan, int seed) {
    std::string command = fmt::format("mirewind play --seed {} --stages {}", seed, plan.stages);
    if (plan.startStage)
        command += fmt::format(" --stage {}", *plan.startStage);
    if (plan.language)
        command += " --language " + *plan.language;
    return command;
}

int SimWorker::Run(engine::Settings settings, const SimPlan& plan, int seed, std::ostream& out) {
    std::string pattern = (fs::temp_directory_path() / "mirewind-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        out << "sim: cannot make a data folder under " << fs::temp_directory_path().string()
            << "\n";
        return 1;
    }
    const fs::path data = pattern;

    SimWatcher watcher;
    PlayOptions options;
    options.seed = seed;
    options.stages = plan.stages;
    options.startStage = plan.startStage;
    options.language = plan.language;
    options.maxSeconds = plan.maxSeconds;
    options.quiet = true;
    options.data = data;
    options.wallClock = std::chrono::system_clock::time_point(kSimWallClock);
    options.afterFrame = [&](engine::Runtime& runtime, const SessionWatch& watch) {
        watcher.AfterFrame(runtime, watch);
    };
    std::ostringstream said, failures;
    PlaySummary summary;
    const int status = RunPlay(std::move(settings), options, said, failures, &summary);
    std::error_code ignored;
    fs::remove_all(data, ignored);

    SimSession session;
    session.seed = seed;
    session.replay = ReplayCommand(plan, seed);
    watcher.Finish(summary, session);
    // A stage whose time ran out while zombies were left and not a bullet was: nothing the
    // player could do would have ended it. A stage lost to the clock otherwise is a loss.
    const SimStage* deadEnd = nullptr;
    for (const SimStage& stage : session.stages)
        if (!deadEnd && stage.outcome == "time up" && stage.bulletsLeft == 0 &&
            stage.zombiesLeft > 0)
            deadEnd = &stage;
    if (status != 0 && !summary.finished && summary.frames > 0 &&
        summary.stopReason.find("did not end") != std::string::npos) {
        session.status = "stuck";
        session.reason = summary.stopReason;
    } else if (status != 0) {
        session.status = "error";
        session.reason = failures.str().empty() ? summary.stopReason : failures.str();
        while (!session.reason.empty() && session.reason.back() == '\n')
            session.reason.pop_back();
    } else if (deadEnd) {
        session.status = "stuck";
        session.reason = fmt::format(
            "the session's stage {} (stage {}) ran out of time with {} zombies left and no bullets",
            deadEnd->index + 1, deadEnd->stage, deadEnd->zombiesLeft);
    } else {
        session.status = "finished";
    }
    out << session.ToJson() << "\n";
    out.flush();
    return 0;
}

}  // namespace mirewind
