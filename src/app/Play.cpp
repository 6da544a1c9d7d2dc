/*
 * Sets up, runs and reports one session of the game in one of several modes: the headless loop
 * with the autopilot or a replay at the controls, the terminal, or a web page. RunPlay refuses bad
 * combinations and folders, takes the data folder's lock, starts the bundle server and writes its
 * address into the settings before a runtime is built from them. BeginSession then loads the
 * title, and a mode's runner steps the frames. In the headless loop a SessionWatch gathers what
 * happened, and Summarise copies it into the PlaySummary that the printed report, the recording's
 * outcome and the exit status draw on.
 */
#include "app/Play.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "BuildPaths.h"
#include "app/Autopilot.h"
#include "app/BuildIdentity.h"
#include "app/BundleServer.h"
#include "app/DataFolderLock.h"
#include "app/Hud.h"
#include "app/HudConsole.h"
#include "app/Interactive.h"
#include "app/ReplayFile.h"
#include "app/ReplayWeb.h"
#include "app/SessionWatch.h"
#include "app/WebPlay.h"
#include "app/WorldStateHash.h"
#include "core/ACUtil.h"
#include "flow/LegacyAssetBundleManager.h"
#include "flow/LoadScenes.h"
#include "flow/TitleUI.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/WebRequestService.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/Variables.h"
#include "rewards/UtcClock.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// How often a recording keeps the world-state hash a replay compares with, unless told.
constexpr int kRecordHashEvery = 60;

// The scenes the download path passes, in order, up to the hub.
const std::vector<std::string> kDownloadPath = {"DownloadAssetBundle", "Classroom", "Entrance"};

// A fresh folder of the run's own under the temporary directory, kept afterwards so the store
// and the saves can be looked at; empty when none could be made.
fs::path MakeDataFolder() {
    // mkdtemp writes the name it chose over the X's of this buffer, so the string must be
    // modifiable and holds the real path afterwards. The empty path for a failure is what RunPlay
    // tests before it uses the folder.
    std::string pattern = (fs::temp_directory_path() / "mirewind-play-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

std::string Joined(const std::vector<std::string>& scenes) {
    std::string out;
    // The separator goes in front of a name once something is there, so {"Title", "Entrance"}
    // gives "Title -> Entrance" and an empty list gives an empty string.
    for (const auto& scene : scenes)
        out += (out.empty() ? "" : " -> ") + scene;
    return out;
}

// Whether the download path's scenes were visited in order after the title.
bool WentTheDownloadWay(const std::vector<std::string>& visited) {
    auto at = visited.begin();
    for (const auto& scene : kDownloadPath) {
        // Each search starts where the last one matched, so other scenes may lie between but the
        // order must hold: Title, DownloadAssetBundle, Classroom, Entrance passes, while Title,
        // Entrance fails at the first name. The place is not moved past a match, which works
        // because the names in the path differ.
        at = std::find(at, visited.end(), scene);
        if (at == visited.end())
            return false;
    }
    return true;
}

// What the screen says of a transfer: the audio keeper's progress line during the download,
// the loading screen's percent while the stage comes; empty when neither shows.
std::string DownloadStatus(engine::World& world) {
    // The keeper's line comes first. When it has no text, the search goes on to the loading screen
    // instead of answering empty at once.
    if (auto* keeper = world.FindComponent<LegacyAssetBundleManager>(true)) {
        if (engine::Text* status = keeper->progress.Get(); status && !status->GetText().empty())
            return "download: " + status->GetText();
    }
    // Each part of the canvas may be absent, depending on the scene, and a missing one leads to
    // the empty answer below.
    if (engine::GameObject* canvas = world.Find("LoadingCanvas")) {
        if (engine::GameObject* percent = canvas->FindChild("SafeArea/Progress/Percent")) {
            if (auto* text = percent->GetComponent<engine::Text>())
                return "loading: " + text->GetText();
        }
    }
    return "";
}

// A save that has come as far as `stage`: the clock shows it, and the stages before it count
// as cleared so the clock may turn back to them.
void StartAtStage(engine::Runtime& runtime, int stage) {
    auto& variables = runtime.Service<framework::Variables>();
    variables.SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, stage);
    // The count never goes down and this line raises it to 6 at most: stage 3 on a new game gives
    // 2, stage 9 gives 6, and a save with 5 cleared keeps its 5 when started at stage 3.
    variables.SetGlobalInt(
        ACUtil::GVAR_CLEARD_STAGE_NUMBER,
        std::max(variables.GetGlobalInt(ACUtil::GVAR_CLEARD_STAGE_NUMBER), std::min(stage - 1, 6)));
}

// Reads the live world and the variables, so it must run while the runtime still exists. The
// totals are set to zero before the stages are added up, so a second call would not count them
// twice.
void Summarise(engine::Runtime& runtime, const SessionWatch& watch, PlaySummary& summary) {
    auto& variables = runtime.Service<framework::Variables>();
    summary.stages = watch.Stages();
    summary.stagesCleared = 0;
    summary.kills = summary.finds = 0;
    summary.timeUsed = 0;
    for (const StageRecord& stage : summary.stages) {
        summary.stagesCleared += stage.cleared ? 1 : 0;
        summary.kills += stage.kills;
        summary.finds += stage.finds;
        summary.timeUsed += stage.timeUsed;
    }
    summary.coins = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_COIN);
    summary.premium = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_PREMIUM);
    summary.bullets = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO);
    summary.extraLives = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_EX_LIFE);
    // Without a GameTimeUI in the world there is nothing to read the lives from, and summary.lives
    // keeps the value it had.
    if (auto* ui = runtime.GetWorld().FindComponent<GameTimeUI>())
        summary.lives = ui->Life();
    summary.videos = watch.Videos();
    summary.draws = watch.Draws();
    summary.frames = runtime.GetTime().FrameCount();
    summary.gameSeconds = runtime.GetTime().GameTime();
    summary.finalHash = WorldStateHash::Of(runtime);
}

// The headless session: frames as fast as they go (or paced to real time), the autopilot at
// the controls, the heads-up line once per game second, until the stages asked for are played
// and the entrance has been back for a moment. A replay instead gives each frame its recorded
// input, for the frames recorded, and stops where the world parts from the recording. A
// recording keeps each frame's applied input.
int Drive(engine::Runtime& runtime, const PlayOptions& options, std::uint32_t seed,
          SteadyClock::time_point realStart, std::ostream& out, std::ostream& err,
          PlaySummary& result, ReplayFile* recording) {
    auto& net = runtime.Service<engine::WebRequestService>();
    auto& input = runtime.Service<engine::InputQueue>();
    const ReplayFile* replay = options.replay;
    std::optional<Autopilot> autopilot;
    // A replay gets no autopilot, since its input comes from the file. The empty optional is also
    // what makes the loop below skip the settling and the pacing.
    if (!replay)
        autopilot.emplace(runtime, seed);
    SessionWatch watch(runtime);
    std::optional<ReplayFile::Frames> recorded;
    ReplayFrame next;
    bool more = false;
    if (replay) {
        recorded.emplace(*replay);
        // One recorded frame is read ahead and kept in `next` until the loop reaches its number;
        // `more` says whether it holds one still to be played.
        more = recorded->Next(next);
    }
    const double frameTime = runtime.GetTime().FrameTime();
    // A replay runs for exactly the frames recorded. Otherwise the limit is game time, rounded
    // down to whole frames: 10 s at 0.25 s a frame is 40 frames, however long they take in real
    // time.
    const auto maxFrames =
        replay ? replay->outcome.frames : static_cast<std::int64_t>(options.maxSeconds / frameTime);
    // A recording is not paced even when real time was asked for, because the paced branch lets
    // frames pass during a transfer, and their number would then depend on the machine.
    const bool paced = options.realtime && !replay && !recording;
    // Frames the entrance runs after the last stage: the display settles, the interstitial is
    // asked for.
    constexpr int kSettleFrames = 120;
    // Three states in one number: -1 while stages are still to be played, above 0 while the
    // entrance runs on, and 0 when the session is over, which ends the loop.
    int settle = -1;
    int nextHudSecond = 1;
    std::string download;
    std::optional<HudConsole> console;
    if (!options.quiet)
        console.emplace(out, err, options.terminalColumns);
    std::int64_t frame = 0;
    for (; frame < maxFrames && settle != 0; ++frame) {
        if (paced) {
            // At a phone's pace a download takes the frames it takes.
            if (net.ActiveCount() > 0)
                net.WaitForActivity(5);
        } else {
            // As fast as possible, and the same for a seed: a transfer on the loopback ends
            // before the next frame, so the frames do not depend on how busy the machine is.
            FinishTransfers(net);
        }
        // Set ahead of the step, so that what runs within this frame reads a wall clock derived
        // from game time and not the machine's.
        if (options.wallClock)
            FixWallClock(runtime, *options.wallClock);
        // The number compared is the loop's own index, the same one AddFrame is given below, so
        // input lands before the same step that applied it in the recording. Frames without input
        // are not in the file and pass here with nothing queued.
        if (more && next.frame == frame) {
            input.Queue(next.input);
            more = recorded->Next(next);
        }
        runtime.Step();
        // What was applied is known only after the step. Empty input is left out, which keeps the
        // recording to the frames where something was pressed.
        if (recording && !input.Applied().Empty())
            recording->AddFrame(frame, input.Applied());
        // Counted in finished frames: with 60, the hashes are taken after the frames with index
        // 59, 119 and so on. The hash at position i therefore belongs to the same frame in a
        // recording and its replay, provided both use the same interval.
        if (options.hashEvery > 0 && (frame + 1) % options.hashEvery == 0) {
            result.worldHashes.push_back(WorldStateHash::Of(runtime));
            if (replay && result.worldHashes.back() !=
                              replay->outcome.worldHashes[result.worldHashes.size() - 1]) {
                result.stopReason = fmt::format(
                    "the replay parts from its recording at frame {}: the world-state hash "
                    "is {:016x}, recorded {:016x}",
                    frame + 1, result.worldHashes.back(),
                    replay->outcome.worldHashes[result.worldHashes.size() - 1]);
                break;
            }
        }
        const std::string scene = runtime.Scenes().ActiveSceneName();
        // A scene is added when it differs from the last one, so staying adds nothing and coming
        // back adds it again. back() needs a first entry, which RunPlay puts there ("Title")
        // before the loop.
        if (result.scenes.back() != scene)
            result.scenes.push_back(scene);
        const double now = runtime.GetTime().GameTime();
        if (!options.quiet) {
            const std::string shown = DownloadStatus(runtime.GetWorld());
            if (shown != download && !shown.empty())
                console->Line(shown);
            // Remembered even when empty, so a text that goes away and later returns unchanged is
            // printed again.
            download = shown;
            if (now >= nextHudSecond) {
                // Made whole before it is written: reading the display may log.
                console->Status(
                    fmt::format("hud {:>5} s  {}", static_cast<int>(now), HudLine(runtime)));
                // The next line is due at the following whole second: shown at 1.02 s, it comes
                // again from 2 s on. If game time jumps to 4.3 s, one line is printed and the next
                // is due at 5; the skipped seconds are not made up.
                nextHudSecond = static_cast<int>(now) + 1;
            }
        }
        // Must come before the hook and the settling test below, as both read from the watch what
        // this frame brought.
        watch.AfterFrame();
        if (options.afterFrame)
            options.afterFrame(runtime, watch);
        if (!autopilot)
            continue;
        autopilot->Tick();
        // The count starts in the frame that sees the entrance with enough stages finished, and
        // goes down from the next frame on, so 120 more frames run before it reaches 0.
        if (settle > 0)
            --settle;
        else if (settle < 0 && scene == "Entrance" && watch.StagesFinished() >= options.stages)
            settle = kSettleFrames;
        // The deadline is reckoned from the start of the session and not from the last frame, so
        // small delays do not add up: at 0.25 s a frame, the frame with index 3 waits until 1 s
        // after realStart. A deadline already past returns at once, which lets a late session
        // catch up.
        if (paced)
            std::this_thread::sleep_until(
                realStart + std::chrono::duration_cast<SteadyClock::duration>(
                                std::chrono::duration<double>((frame + 1) * frameTime)));
    }
    // Ends the heads-up display before anything else is written to the same two streams.
    console.reset();
    Summarise(runtime, watch, result);
    if (recording)
        recording->outcome.frames = frame;
    if (replay) {
        if (!result.stopReason.empty())
            return 1;
        // With no autopilot there is no settling to judge by, so a replay that matched to its end
        // takes over whether the recorded session was finished.
        result.finished = replay->outcome.finished;
        return 0;
    }
    // Here the loop ended because the frames ran out before the settling was done.
    if (settle != 0) {
        result.stopReason =
            fmt::format("the session did not end within {} s of game time", options.maxSeconds);
        return 1;
    }
    if (!WentTheDownloadWay(result.scenes)) {
        result.stopReason = "the entrance was reached without the download";
        return 1;
    }
    result.finished = true;
    return 0;
}

void PrintSummary(const PlaySummary& summary, std::ostream& out) {
    out << "play: " << (summary.finished ? "the session is over" : "stopped") << "\n"
        << "  scenes visited:   " << Joined(summary.scenes) << "\n"
        << "  stages played:    " << summary.stages.size() << " (cleared " << summary.stagesCleared
        << ")\n";
    // Cleared is tested first, so a stage that is both cleared and given up prints as cleared; one
    // that is neither was left.
    for (const StageRecord& stage : summary.stages)
        out << fmt::format(
            "    stage {}: {}{}, {} kills, {} finds, {:.0f} s of the budget\n", stage.stage,
            stage.cleared  ? "cleared"
            : stage.gaveUp ? "given up"
                           : "left",
            stage.continued ? " after a continue" : "", stage.kills, stage.finds, stage.timeUsed);
    out << fmt::format("  kills:            {}\n", summary.kills)
        << fmt::format("  finds:            {}\n", summary.finds)
        << fmt::format("  coins:            {}\n", summary.coins)
        << fmt::format("  premium:          {}\n", summary.premium)
        << fmt::format("  bullets:          {}\n", summary.bullets)
        << fmt::format("  lives:            {} (extra lives {})\n", summary.lives,
                       summary.extraLives)
        << fmt::format("  videos, draws:    {}, {}\n", summary.videos, summary.draws)
        << fmt::format("  time used:        {:.0f} s of stage time\n", summary.timeUsed)
        << fmt::format("  frames simulated: {} ({:.1f} s of game time)\n", summary.frames,
                       summary.gameSeconds)
        << fmt::format("  real time taken:  {:.2f} s\n", summary.realSeconds)
        << "  progress:         "
        << (summary.loaded ? "the saved game was loaded at the start" : "a new game") << "\n";
    // The gravest case comes first: a store that could not be written hides the counts, and failed
    // saves are named before the plain line is used.
    if (!summary.unkept.empty())
        out << "  saved:            NOT KEPT: " << summary.unkept << "\n";
    else if (summary.failedSaves > 0)
        out << fmt::format(
            "  saved:            {} times in {}; {} saves FAILED (the log says why)\n",
            summary.saves, summary.data.string(), summary.failedSaves);
    else
        out << fmt::format("  saved:            {} times in {}\n", summary.saves,
                           summary.data.string());
}

// What the session's saves came to; the reason why nothing of it is kept, or empty.
void TallySaves(engine::Runtime& runtime, PlaySummary& summary) {
    auto& saves = runtime.Service<framework::SaveSystem>();
    summary.loaded = saves.Loads() > 0;
    summary.saves = saves.SavesWritten();
    // Failures of the saves and of the preferences store are added together, because RunPlay turns
    // one of either kind into a failing exit status.
    summary.failedSaves = saves.SavesFailed() + runtime.Prefs().FailedSaves();
}

// The title loaded, and on it the stage to start at: answers false (after saying why) when the
// title cannot be loaded.
bool BeginSession(engine::Runtime& runtime, const PlayOptions& options, std::ostream& err) {
    if (!runtime.Scenes().LoadNow("Title")) {
        err << "play: the title scene could not be loaded\n";
        return false;
    }
    if (options.startStage) {
        // On top of the saved game, which the title loads in its first frame.
        if (options.wallClock)
            FixWallClock(runtime, *options.wallClock);
        // This step runs ahead of Drive's loop and is not in its frame index. A replay's frame
        // numbers therefore fit only when it begins with the same start stage as its recording.
        runtime.Step();
        StartAtStage(runtime, *options.startStage);
    }
    return true;
}

}  // namespace

// Waits and polls until no transfer is active, for about 30 s of real time at most. It reports
// nothing when the time runs out, so a caller may go on with transfers still active.
void FinishTransfers(engine::WebRequestService& net) {
    const auto giveUp = SteadyClock::now() + std::chrono::seconds(30);
    while (net.ActiveCount() > 0 && SteadyClock::now() < giveUp) {
        net.WaitForActivity(20);
        net.Poll();
    }
}

// The wall clock becomes the start plus the game time so far: a start at 10:00:00 and 90 s of game
// time give 10:01:30. It stands at that value until the next call, so it has to be called again
// for each frame.
void FixWallClock(engine::Runtime& runtime, std::chrono::system_clock::time_point start) {
    runtime.Service<UtcClock>().Fix(
        start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<double>(runtime.GetTime().GameTime())));
}

// The order matters: what can be refused is refused before a folder is locked or a server started,
// and the server is up before the settings are finished because they need its port. `summary` may
// be null, and a local one is then filled instead.
int RunPlay(engine::Settings settings, const PlayOptions& options, std::ostream& out,
            std::ostream& err, PlaySummary* summary) {
    const auto realStart = SteadyClock::now();
    const fs::path bundles =
        options.bundles.empty() ? fs::path(MIREWIND_BUNDLES_DIR) : options.bundles;
    if (!fs::is_regular_file(bundles / "Android" / "Android")) {
        err << "play: no built bundles in " << bundles.string()
            << " (build them with: mirewind bundle build CONTENT " << bundles.string() << ")\n";
        return 1;
    }
    const bool recorded = !options.record.empty() || options.replay;
    // A replay may be shown on the web page, so --web is refused here only without one.
    if (recorded && (options.interactive || (options.web && !options.replay))) {
        err << "play: --record and replays are of the headless autopilot's sessions, not of "
               "--interactive or --web play; nothing was played\n";
        return 1;
    }
    // Worked out only when something is compared or stored with it. An empty digest then means
    // that the files could not be read.
    const std::string contentDigest =
        recorded ? BuildIdentity::Content(settings.GetString("content.folder"), bundles) : "";
    if (recorded && contentDigest.empty()) {
        err << "play: the content folder " << settings.GetString("content.folder") << " or the "
            << "bundles in " << bundles.string() << " cannot be read; nothing was played\n";
        return 1;
    }
    if (options.replay && options.replay->content != contentDigest) {
        err << "play: the replay was recorded with other content or bundles than "
            << settings.GetString("content.folder") << " and " << bundles.string()
            << "; nothing was played\n";
        return 1;
    }
    // A folder that was named is used as it is. Without one, a person's play goes to the lasting
    // home folder, and replays and autopilot sessions get a fresh temporary one.
    fs::path data = options.data;
    // A person who plays comes back to their progress; the autopilot's demo starts afresh.
    if (data.empty() && !options.replay &&
        (options.interactive || (options.web && !options.autopilot)))
        data = engine::Settings::DataHome();
    std::error_code ec;
    if (data.empty())
        data = MakeDataFolder();
    else
        fs::create_directories(data, ec);
    if (data.empty() || !fs::is_directory(data)) {
        err << "play: cannot make the data folder " << data.string() << "\n";
        return 1;
    }
    // Progress or downloads kept from before would play differently from a new game.
    if (recorded && !fs::is_empty(data, ec)) {
        err << "play: a recorded session starts from a new game, and " << data.string()
            << " is not empty; nothing was played\n";
        return 1;
    }
    // Two sessions on one folder would overwrite each other's progress and downloads.
    std::string refusal;
    // Held by this local until the function returns, so it covers the whole session, including the
    // writing of the recording.
    const auto lock = DataFolderLock::Take(data, &refusal);
    if (!lock) {
        err << "play: " << refusal << "; nothing was played\n";
        return 1;
    }
    BundleServer server(bundles, true, BundleServer::LimitsFrom(settings));
    // Port 0 lets the system choose a free port, so several sessions can serve side by side. The
    // number is known only after the start and is read back for the settings below.
    if (!server.Start(0)) {
        err << "play: cannot serve " << bundles.string() << " on 127.0.0.1\n";
        return 1;
    }
    out << "play: data in " << data.string() << "\n"
        << "play: bundles of " << bundles.string() << " served at " << server.BaseUrl() << "\n";

    if (options.seed)
        settings.Set("run.seed", *options.seed);
    if (options.language)
        settings.Set("device.language", *options.language == "ja" ? "Japanese" : "English");
    PlayOptions session = options;
    std::optional<ReplayFile> recording;
    if (!options.record.empty()) {
        recording.emplace();
        recording->build = BuildIdentity::Program();
        recording->content = contentDigest;
        // Taken after the seed and the language were put in and before this run's folders and port
        // are, so the recording carries the former and not the latter.
        recording->settings = settings.Find("")->dump();
        recording->startStage = options.startStage.value_or(0);
        recording->stages = options.stages;
        // Cut to microseconds, the unit the file stores, and the session is given this same cut
        // value. With the finer time, the recorded session would run on a slightly different clock
        // than its replay.
        const auto start = std::chrono::time_point_cast<std::chrono::microseconds>(
            options.wallClock.value_or(std::chrono::system_clock::now()));
        recording->clockStartMicros = start.time_since_epoch().count();
        session.wallClock = start;
        if (session.hashEvery <= 0)
            session.hashEvery = kRecordHashEvery;
    }
    settings.Set("store.path", (data / "prefs.sqlite").string());
    settings.Set("saves.folder", (data / "saves").string());
    settings.Set("cache.folder", (data / "cache").string());
    settings.Set(LoadScenes::kWebServerHostSetting, "127.0.0.1:" + std::to_string(server.Port()));
    settings.Set(LegacyAssetBundleManager::kUrlSetting, server.BaseUrl() + "/Android/audio");
    settings.Set(TitleUI::kUseAssetBundleSetting, true);
    if (options.quiet)
        engine::Log::SetConsoleEnabled(false);
    const auto seed = static_cast<std::uint32_t>(settings.GetInt("run.seed", 1));
    int status = 1;
    PlaySummary local;
    PlaySummary& result = summary ? *summary : local;
    // Clears whatever the caller's summary held, so counts of an earlier session cannot be added
    // to.
    result = {};
    result.data = data;
    if (options.replay && options.web) {
        // Each run of the replay (a seek back starts one) plays in a folder of its own.
        int runs = 0;
        // Builds a runtime that the caller owns, with its title loaded, or answers null after
        // BeginSession has said why. It uses this block's variables by reference, so it must not
        // be kept beyond the block.
        const auto makeRun = [&]() -> std::unique_ptr<engine::Runtime> {
            const fs::path folder = data / fmt::format("run-{}", ++runs);
            std::error_code ignored;
            // Removes the folder of the run before: the second call makes run-2 and deletes run-1.
            // The first call looks for run-0, which is normally not there, and ignores that.
            fs::remove_all(data / fmt::format("run-{}", runs - 1), ignored);
            // The settings are copied for each run because a runtime takes its settings over, and
            // the next run needs them again with other paths.
            fs::create_directories(folder, ignored);
            engine::Settings run = settings;
            run.Set("store.path", (folder / "prefs.sqlite").string());
            run.Set("saves.folder", (folder / "saves").string());
            run.Set("cache.folder", (folder / "cache").string());
            auto runtime = std::make_unique<engine::Runtime>(std::move(run));
            if (!BeginSession(*runtime, session, err))
                return nullptr;
            return runtime;
        };
        WebPlayOptions web;
        web.host = options.host;
        web.port = options.port;
        web.speed = options.speed;
        web.page = options.page;
        status = RunReplayWeb(*options.replay, makeRun, web, out, err);
        server.Stop();
        engine::Log::SetConsoleEnabled(true);
        return status;
    }
    {
        // The inner block ends the runtime's life before the recording is saved and the server is
        // stopped, so the game does not outlive the server it downloads from.
        engine::Runtime runtime(std::move(settings));
        engine::PrefsStore& store = runtime.Prefs();
        // An unwritable store does not stop the play, but the reason kept in `unkept` makes the
        // exit status non-zero at the end.
        if (!store.Writable()) {
            result.unkept = fmt::format("the store at {} cannot be written ({})",
                                        store.Path().string(), store.Problem());
            err << "play: progress will not be kept: " << result.unkept
                << "; the game plays on in memory\n";
        }
        if (!BeginSession(runtime, session, err)) {
            engine::Log::SetConsoleEnabled(true);
            return 1;
        }
        result.scenes.push_back("Title");
        if (options.web) {
            WebPlayOptions web;
            web.host = options.host;
            web.port = options.port;
            web.autopilot = options.autopilot;
            web.speed = options.speed;
            web.framesOnRequest = options.framesOnRequest;
            web.seed = seed;
            web.page = options.page;
            status = RunWebPlay(runtime, web, out, err);
        } else if (options.interactive) {
            // Raw mode is asked for only when standard input is a terminal; keys from a pipe or a
            // file are read without it.
            status = RunInteractive(runtime, {STDIN_FILENO, ::isatty(STDIN_FILENO) != 0}, out);
        } else {
            status = Drive(runtime, session, seed, realStart, out, err, result,
                           recording ? &*recording : nullptr);
            if (status != 0)
                err << "play: " << result.stopReason << " (scenes: " << Joined(result.scenes)
                    << ")\n";
        }
        // The counters live in the runtime's services, so they must be read before the block
        // closes.
        TallySaves(runtime, result);
    }
    // Drive has already filled in outcome.frames. The file is written even when the session
    // failed, for instance by running out of time, and `finished` then says so.
    if (recording) {
        ReplayOutcome& outcome = recording->outcome;
        outcome.kills = result.kills;
        outcome.finds = result.finds;
        outcome.stagesPlayed = static_cast<int>(result.stages.size());
        outcome.stagesCleared = result.stagesCleared;
        outcome.finished = result.finished;
        outcome.hashEvery = session.hashEvery;
        outcome.worldHashes = result.worldHashes;
        outcome.finalHash = result.finalHash;
        std::string problem;
        if (recording->Save(options.record, &problem)) {
            out << "play: recorded " << options.record.string() << "\n";
        } else {
            err << "play: the replay was not written: " << problem << "\n";
            // A failure the session itself reported keeps its own status; only a success is turned
            // into 1.
            status = status == 0 ? 1 : status;
        }
    }
    if (!result.unkept.empty() || result.failedSaves > 0) {
        err << "play: progress was not kept: "
            << (result.unkept.empty()
                    ? fmt::format("{} saves failed (the log says why)", result.failedSaves)
                    : result.unkept)
            << "\n";
        status = status == 0 ? 1 : status;
    }
    server.Stop();
    engine::Log::SetConsoleEnabled(true);
    const std::chrono::duration<double> real = SteadyClock::now() - realStart;
    result.realSeconds = real.count();
    // The other modes do not go through Summarise, so the stages and totals of their summary were
    // not filled in and are not printed.
    if (!options.interactive && !options.web)
        PrintSummary(result, out);
    return status;
}

}  // namespace mirewind
